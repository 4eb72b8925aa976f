#pragma once
// One row of device pixel coverage of an oversampled fill: F sub-pixels across and Y sub-rows down
// per device pixel (powers of two). Runs of covered sub-pixels of each sub-row add 1 / (F x Y)
// per sub-pixel to their pixel's cell; a finished row turns the touched cells into coverage bytes.
// Rows of up to 4096 pixels need no allocation.

#include "foundation/object/GSObject.h"

#include <cstdint>
#include <memory>

class CoverageRow
{
public:
    CoverageRow() = default;
    CoverageRow(std::int32_t fx, std::int32_t fy) { SetFactors(fx, fy); }
    CoverageRow(const CoverageRow&) = delete;
    CoverageRow& operator=(const CoverageRow&) = delete;

    // Sets the factors and forgets the touched range.
    void SetFactors(std::int32_t fx, std::int32_t fy);
    // Cells for the sub-pixel span x .. x + width - 1 widened to whole pixels; a buffer that holds
    // them stays active (the cells are not cleared). 0, or 1 when the buffer cannot be had (or the
    // width is negative): then no buffer is active.
    [[nodiscard]] GSStatus BeginSpan(std::int32_t x, std::int32_t width);
    // One run of covered sub-pixels of one sub-row (inside the span); a run of length 0 still
    // widens the touched range to its pixel.
    void AddRun(std::int32_t x, std::int32_t length);
    // Turns the touched cells into bytes at the start of the buffer; the buffer.
    std::uint8_t* ToBytes();

    float* Cells() const { return m_active; }
    float* FirstCell() const { return m_active + ((m_firstTouched - m_spanStart) >> m_xShift); }
    bool HasBuffer() const { return m_active != nullptr; }
    std::int32_t FirstTouched() const { return m_firstTouched; }
    std::int32_t TouchedCount() const { return m_touchedCount; }
    void ResetTouched() { m_touchedCount = 0; }
    std::int32_t XFactor() const { return m_fx; }
    std::int32_t YFactor() const { return m_fy; }

private:
    std::int32_t m_fx = 1;
    std::int32_t m_fy = 1;
    std::int32_t m_xMask = 0;
    std::int32_t m_xShift = 0;
    float m_xWeight = 1.0f;
    float m_yWeight = 1.0f;
    std::int32_t m_spanStart = 0;
    std::int32_t m_spanLength = 0;
    std::int32_t m_firstTouched = 0;
    std::int32_t m_touchedCount = 0;
    std::unique_ptr<float[]> m_heap;
    std::int64_t m_heapCapacity = 0;
    std::int64_t m_inlineInUse = 0;
    float* m_active = nullptr;
    static constexpr std::int64_t kInlineCells = 4096;
    alignas(32) float m_inline[kInlineCells];
};

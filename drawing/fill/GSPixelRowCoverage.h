#pragma once
// The coverage of one device pixel row of an oversampled fill, summed as steps: a run of covered
// sub-pixels [a, b) of one sub-row is a step up at a and a step down at b. A step at sub-pixel
// p = P x F + o adds F - o covered sub-pixels to pixel P and F to every pixel right of it, so it
// is kept as two differences, F - o at cell P and o at cell P + 1. A run costs the same whatever
// its length, and when the row is finished a running sum over the touched cells gives each pixel's
// count of covered sub-samples; the untouched stretches between them have the constant count of
// the last touched cell (empty, solid or partly covered across, as under a horizontal edge).
//
// Counts are exact integers: a pixel of c covered sub-samples out of F x Y gets the byte
// trunc(c / (F x Y) x 255.9), the value a float cell that summed 1 / (F x Y) per sub-sample holds
// for power-of-two factors.

#include "foundation/object/GSObject.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

class GSPixelRowCoverage
{
public:
    // Factors F (sub-pixels across, a power of two) and Y (sub-rows down) of a pixel.
    void SetFactors(std::int32_t fx, std::int32_t fy);
    // Cells for the sub-pixel columns x .. x + width - 1 widened to whole pixels; forgets any row.
    // 1 when the storage cannot be had (or the width is negative): then nothing is ready.
    [[nodiscard]] GSStatus Begin(std::int32_t x, std::int32_t width);
    bool IsReady() const { return m_ready; }

    std::int32_t XFactor() const { return m_fx; }
    std::int32_t YFactor() const { return m_fy; }
    // The first and one past the last sub-pixel column of the cells.
    std::int32_t SpanStart() const { return m_spanStart; }
    std::int32_t SpanEnd() const { return m_spanEnd; }
    // Pixels across the cells.
    std::int32_t PixelCount() const { return m_cellCount; }
    // The device pixel of the first cell.
    std::int32_t FirstPixel() const { return m_spanStart >> m_xShift; }
    // Sub-samples of a whole pixel (F x Y), and the byte of each count 0 .. F x Y.
    std::int32_t FullCount() const { return m_full; }
    const std::uint8_t* ByteOfCount() const { return m_byteOfCount.data(); }

    // The pixel row being summed; none until StartRow and again after FinishRow.
    bool HasRow() const { return m_hasRow; }
    std::int32_t Row() const { return m_row; }
    void StartRow(std::int32_t pixelRow)
    {
        m_row = pixelRow;
        m_hasRow = true;
    }

    // One run of covered sub-pixels of one sub-row, cut to the cells.
    void AddSpan(std::int32_t x, std::int32_t count)
    {
        std::int64_t a = std::max<std::int64_t>(x, m_spanStart);
        std::int64_t b = std::min<std::int64_t>(static_cast<std::int64_t>(x) + count, m_spanEnd);
        if (a >= b)
            return;
        AddStep(static_cast<std::int32_t>(a), 1);
        AddStep(static_cast<std::int32_t>(b), -1);
        // The pixels between the two steps keep the count left of them.
        Mark(static_cast<std::int32_t>(a), static_cast<std::int32_t>(a));
        Mark(static_cast<std::int32_t>(b), static_cast<std::int32_t>(b));
    }
    // A step of `sign` runs at sub-pixel p (SpanStart() <= p <= SpanEnd()); the cells it changes
    // must also be marked (Mark) before the row is finished.
    void AddStep(std::int32_t p, std::int32_t sign)
    {
        const std::int32_t q = p - m_spanStart;
        const std::int32_t o = q & m_xMask;
        std::int32_t* d = m_deltas.data() + (q >> m_xShift);
        d[0] += sign * (m_fx - o);
        d[1] += sign * o;
    }
    // What a caller needs to add steps itself, cell by cell: a step at sub-pixel p adds
    // sign x (fx - o) to deltas[c] and sign x o to deltas[c + 1], with q = p - spanStart,
    // c = q >> shift and o = q & mask. The deltas reach five cells past the last one.
    struct StepCells
    {
        std::int32_t* deltas;
        std::int32_t spanStart;
        std::int32_t mask;
        std::int32_t shift;
        std::int32_t fx;
    };
    StepCells GetStepCells() { return {m_deltas.data(), m_spanStart, m_xMask, m_xShift, m_fx}; }

    // Marks the cells changed by steps at sub-pixels from .. to (inclusive, from <= to).
    void Mark(std::int32_t from, std::int32_t to)
    {
        if (m_rangeCount > 0)
            SpillRanges();
        MarkCellBits((from - m_spanStart) >> m_xShift, ((to - m_spanStart) >> m_xShift) + 1);
    }
    // The same for cells first .. last (inclusive), for callers that mark a row's cells in order
    // of their first cell: they are kept as a short list of runs, which the finished row walks
    // instead of the touched bits.
    void MarkCellsInOrder(std::int32_t first, std::int32_t last)
    {
        CellRange* previous = m_rangeCount > 0 ? &m_ranges[m_rangeCount - 1] : nullptr;
        if (m_lastCell < 0 && (!previous || first >= previous->first)) {
            if (previous && first <= previous->last + 1) {
                previous->last = std::max(previous->last, last);
                return;
            }
            if (m_rangeCount < kMostRanges) {
                m_ranges[m_rangeCount++] = {first, last};
                return;
            }
        }
        if (m_rangeCount > 0)
            SpillRanges();
        MarkCellBits(first, last);
    }

    // Finishes the row: the pixels from the leftmost to the rightmost covered one are handed to
    // the sink as runs, left to right: sink.Solid(x, count) for long runs of whole pixels, and
    // sink.Coverage(x, count, bytes) for the rest, bytes at the start of Bytes(); long empty
    // stretches are left out. x is in device pixels. Afterwards no row is in progress and every
    // cell is clear.
    template <class Sink> void FinishRow(Sink& sink);

    // The byte row that FinishRow fills (PixelCount() bytes).
    std::uint8_t* Bytes() { return m_bytes.data(); }

    // Runs of whole or empty pixels at least this long are painted or skipped on their own.
    static constexpr std::int32_t kLongRun = 24;

private:
    static constexpr std::int32_t kMostRanges = 16;

    struct CellRange
    {
        std::int32_t first;
        std::int32_t last;
    };

    void MarkCellBits(std::int32_t first, std::int32_t last)
    {
        m_firstCell = std::min(m_firstCell, first);
        m_lastCell = std::max(m_lastCell, last);
        std::uint64_t* bits = m_touched.data();
        const std::int32_t w0 = first >> 6;
        const std::int32_t w1 = last >> 6;
        const std::uint64_t head = ~std::uint64_t{0} << (first & 63);
        const std::uint64_t tail = ~std::uint64_t{0} >> (63 - (last & 63));
        std::uint64_t* words = m_touchedWords.data();
        if (w0 == w1) {
            bits[w0] |= head & tail;
            words[w0 >> 6] |= std::uint64_t{1} << (w0 & 63);
            return;
        }
        bits[w0] |= head;
        for (std::int32_t w = w0 + 1; w < w1; ++w)
            bits[w] = ~std::uint64_t{0};
        bits[w1] |= tail;
        for (std::int32_t w = w0; w <= w1; ++w)
            words[w >> 6] |= std::uint64_t{1} << (w & 63);
    }
    // Moves the listed runs into the touched bits.
    void SpillRanges()
    {
        const std::int32_t count = m_rangeCount;
        m_rangeCount = 0;
        for (std::int32_t i = 0; i < count; ++i)
            MarkCellBits(m_ranges[i].first, m_ranges[i].last);
    }
    // Hands out the row's runs of touched cells [from, to) in order, from the list or the bits.
    template <class Sink, class NextRun> void EmitRuns(Sink& sink, NextRun&& nextRun, std::int32_t firstCell);

    std::int32_t m_fx = 1;
    std::int32_t m_fy = 1;
    std::int32_t m_xMask = 0;
    std::int32_t m_xShift = 0;
    std::int32_t m_full = 1; // F x Y
    std::int32_t m_spanStart = 0;
    std::int32_t m_spanEnd = 0;
    std::int32_t m_cellCount = 0;
    std::int32_t m_row = 0;
    bool m_hasRow = false;
    bool m_ready = false;
    // Touched cells of the row in progress: [m_firstCell, m_lastCell], and one bit per cell.
    std::int32_t m_firstCell = INT32_MAX;
    std::int32_t m_lastCell = -1;
    std::vector<std::int32_t> m_deltas;
    std::vector<std::uint64_t> m_touched;
    // One bit per word of m_touched that has a bit set, so that long untouched stretches are
    // skipped 4096 cells at a time.
    std::vector<std::uint64_t> m_touchedWords;
    std::vector<std::uint8_t> m_bytes;
    // Byte of each count 0 .. F x Y.
    std::vector<std::uint8_t> m_byteOfCount;
    // Touched cells of the row in progress as a list of runs (while no bit is set), in order.
    CellRange m_ranges[kMostRanges];
    std::int32_t m_rangeCount = 0;
};

template <class Sink> void GSPixelRowCoverage::FinishRow(Sink& sink)
{
    m_hasRow = false;
    if (m_rangeCount > 0) {
        std::int32_t next = 0;
        EmitRuns(
            sink,
            [&](std::int32_t& from, std::int32_t& to) {
                if (next >= m_rangeCount)
                    return false;
                from = m_ranges[next].first;
                to = m_ranges[next].last + 1;
                ++next;
                return true;
            },
            m_ranges[0].first);
        m_rangeCount = 0;
        return;
    }
    if (m_lastCell < 0)
        return;
    std::uint64_t* bits = m_touched.data();
    std::uint64_t* words = m_touchedWords.data();
    std::int32_t scan = m_firstCell; // where the search for the next touched cell goes on
    const std::int32_t lastWord = m_lastCell >> 6;
    EmitRuns(
        sink,
        [&](std::int32_t& from, std::int32_t& to) {
            while ((scan >> 6) <= lastWord) {
                const std::uint64_t w = bits[scan >> 6] & (~std::uint64_t{0} << (scan & 63));
                if (w == 0) {
                    // On to the next word with a touched cell.
                    std::int32_t next = (scan >> 6) + 1;
                    if (next > lastWord)
                        return false;
                    std::uint64_t marked = words[next >> 6] & (~std::uint64_t{0} << (next & 63));
                    while (marked == 0 && ((next >> 6) + 1) << 6 <= lastWord) {
                        next = ((next >> 6) + 1) << 6;
                        marked = words[next >> 6];
                    }
                    if (marked == 0)
                        return false;
                    scan = ((next & ~63) + std::countr_zero(marked)) << 6;
                    continue;
                }
                from = (scan & ~63) + std::countr_zero(w);
                // The run of touched cells from `from`, possibly across words.
                to = from;
                for (;;) {
                    const std::uint64_t rest = ~bits[to >> 6] & (~std::uint64_t{0} << (to & 63));
                    if (rest != 0) {
                        to = (to & ~63) + std::countr_zero(rest);
                        break;
                    }
                    to = (to & ~63) + 64;
                    if ((to >> 6) > lastWord)
                        break;
                }
                scan = to;
                return true;
            }
            return false;
        },
        m_firstCell);
    std::fill(bits + (m_firstCell >> 6), bits + lastWord + 1, std::uint64_t{0});
    std::fill(words + (m_firstCell >> 12), words + (lastWord >> 6) + 1, std::uint64_t{0});
    m_firstCell = INT32_MAX;
    m_lastCell = -1;
}

template <class Sink, class NextRun>
void GSPixelRowCoverage::EmitRuns(Sink& sink, NextRun&& nextRun, std::int32_t firstCell)
{
    const std::int32_t pixelOfCell0 = m_spanStart >> m_xShift;
    std::uint8_t* bytes = m_bytes.data();
    const std::uint8_t* byteOf = m_byteOfCount.data();
    std::int32_t* deltas = m_deltas.data();
    const std::int32_t full = m_full;
    // The byte run being built: cells from `start` (at bytes[0]) up to the last one with
    // coverage; -1 while there is none.
    std::int32_t start = -1;
    std::int32_t end = 0;
    auto flush = [&] {
        if (start >= 0)
            sink.Coverage(pixelOfCell0 + start, end - start, bytes);
        start = -1;
    };
    // A stretch of untouched cells with one count throughout.
    auto stretch = [&](std::int32_t cell, std::int32_t count, std::int32_t covered) {
        const std::uint8_t value = byteOf[std::clamp(covered, 0, full)];
        if (value == 0) {
            if (count >= kLongRun)
                flush();
            else if (start >= 0)
                std::memset(bytes + (cell - start), 0, static_cast<std::size_t>(count));
            return;
        }
        if (covered >= full && count >= kLongRun) {
            flush();
            sink.Solid(pixelOfCell0 + cell, count);
            return;
        }
        if (start < 0)
            start = cell;
        std::memset(bytes + (cell - start), value, static_cast<std::size_t>(count));
        end = cell + count;
    };

    std::int32_t sum = 0;
    std::int32_t cell = firstCell; // the first cell not yet handed out
    std::int32_t from = 0;
    std::int32_t to = 0;
    while (nextRun(from, to)) {
        if (from > cell)
            stretch(cell, from - cell, sum);
        std::int32_t c = from;
        // Cells without coverage before the run starts are left out.
        for (; start < 0 && c < to; ++c) {
            sum += deltas[c];
            deltas[c] = 0;
            const std::uint8_t value = byteOf[std::clamp(sum, 0, full)];
            if (value != 0) {
                start = c;
                bytes[0] = value;
                end = c + 1;
            }
        }
        std::int32_t last = end;
        for (; c < to; ++c) {
            sum += deltas[c];
            deltas[c] = 0;
            const std::uint8_t value = byteOf[std::clamp(sum, 0, full)];
            bytes[c - start] = value;
            last = value != 0 ? c + 1 : last;
        }
        end = last;
        cell = to;
    }
    flush();
}

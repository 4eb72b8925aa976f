// Coverage of one pixel row summed as steps of covered sub-pixel runs.

#include "drawing/fill/GSPixelRowCoverage.h"

#include <new>

void GSPixelRowCoverage::SetFactors(std::int32_t fx, std::int32_t fy)
{
    m_fx = fx < 1 ? 1 : fx;
    m_fy = fy < 1 ? 1 : fy;
    m_xShift = std::bit_width(static_cast<std::uint32_t>(m_fx)) - 1;
    m_xMask = m_fx - 1;
    m_full = m_fx * m_fy;
    try {
        m_byteOfCount.resize(static_cast<std::size_t>(m_full) + 1);
    } catch (const std::bad_alloc&) {
        m_byteOfCount.clear();
        m_ready = false;
        return;
    }
    // The byte a float cell would give: trunc(cell x 255.9) with cell = count x 1 / (F x Y).
    const float weight = 1.0f / static_cast<float>(m_full);
    for (std::int32_t c = 0; c <= m_full; ++c) {
        const float v = static_cast<float>(c) * weight * 255.9f;
        const std::int32_t b = static_cast<std::int32_t>(v);
        m_byteOfCount[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
    }
    m_hasRow = false;
}

GSStatus GSPixelRowCoverage::Begin(std::int32_t x, std::int32_t width)
{
    m_ready = false;
    m_hasRow = false;
    if (width < 0 || m_byteOfCount.empty())
        return 1;
    const std::int64_t start = static_cast<std::int64_t>(x) & ~static_cast<std::int64_t>(m_xMask);
    const std::int64_t length =
        (static_cast<std::int64_t>(x) - start + width + m_xMask) & ~static_cast<std::int64_t>(m_xMask);
    const std::int64_t cells = length >> m_xShift;
    if (start + length > INT32_MAX || cells > INT32_MAX - 130)
        return 1;
    try {
        // Steps at the span's right end write one cell past it, and the step walks add zero to
        // up to four cells further on.
        m_deltas.resize(static_cast<std::size_t>(cells) + 6);
        m_touched.resize(static_cast<std::size_t>((cells + 2 + 63) / 64));
        m_touchedWords.resize((m_touched.size() + 63) / 64);
        m_bytes.resize(static_cast<std::size_t>(cells) + 2);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    // A row left unfinished by an earlier fill leaves no trace.
    if (m_lastCell >= 0 || m_rangeCount > 0) {
        std::fill(m_deltas.begin(), m_deltas.end(), 0);
        std::fill(m_touched.begin(), m_touched.end(), std::uint64_t{0});
        std::fill(m_touchedWords.begin(), m_touchedWords.end(), std::uint64_t{0});
    }
    m_firstCell = INT32_MAX;
    m_lastCell = -1;
    m_rangeCount = 0;
    m_spanStart = static_cast<std::int32_t>(start);
    m_spanEnd = static_cast<std::int32_t>(start + length);
    m_cellCount = static_cast<std::int32_t>(cells);
    m_ready = true;
    return 0;
}

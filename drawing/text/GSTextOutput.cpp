// The text output base: buffering bytes into runs, and cutting runs into sub-runs of one spacing.

#include "drawing/text/GSTextOutput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Spacings closer than this are equal, and measured spacings smaller than it are none.
constexpr float kSpacingTolerance = 1e-4f;

} // namespace

// Only entries below m_count hold data, so the float and index arrays need no initial values; the
// zero byte keeps the empty buffer a terminated string.
GSTextOutput::GSTextOutput() : m_textColor(GSColor::RGBBlack), m_outlineColor(GSColor::Clear)
{
    m_bytes[0] = 0;
}

// Bytes still buffered are dropped here: the subclass with its OutputRun is already gone when the
// base destructor runs, so a drawing has to end with Flush.
GSTextOutput::~GSTextOutput() = default;

// Stored without a flush, so bytes already buffered would go out under the new mark; call it
// before the first glyph.
void GSTextOutput::SetTextEncoding(std::int32_t encoding, GSRange, std::int32_t)
{
    m_encoding = encoding;
}

void GSTextOutput::DrawLine(GSTPoint<float>, GSTPoint<float>, const GSColor&, const GSLineStyle&) {}

void GSTextOutput::FillRect(const GSTRect<float>&, const GSColor&) {}

void GSTextOutput::SetFont(const GSFont& font)
{
    GSFont other(font);
    if (m_font.IsEqual(other))
        return;
    // The buffered bytes belong to the old font, and OutputRun reads m_font, so the flush has to
    // come before the assignment.
    Flush();
    m_font = font;
}

void GSTextOutput::SetTextColor(const GSColor& color)
{
    if (m_textColor.IsEqual(color, true))
        return;
    Flush();
    m_textColor = color;
}

void GSTextOutput::SetOrigin(GSTPoint<float> origin)
{
    // Flushed even when the origin stays the same. AddGlyph compares baselines relative to the
    // origin, so without this two lines with equal relative y would merge into one run.
    Flush();
    m_origin = origin;
}

void GSTextOutput::SetOutlineColor(const GSColor& color)
{
    if (m_outlineColor.IsEqual(color, true))
        return;
    Flush();
    m_outlineColor = color;
}

void GSTextOutput::SetOutlineStyle(const GSLineStyle& style)
{
    if (m_outlineStyle.IsEqual(style))
        return;
    // With an invisible outline the style does not matter to the buffered run. If the outline
    // colour becomes visible later, SetOutlineColor flushes first, and the style stored here then
    // applies to the new run only.
    if (m_outlineColor.IsVisible())
        Flush();
    m_outlineStyle = style;
}

void GSTextOutput::AddGlyph(std::int64_t characterIndex, GSTPoint<float> position, std::int32_t glyph,
                            std::uint8_t byte, float advance, float spacing)
{
    if (m_count == kBufferSize || position.y != m_baseline) {
        // The run ends here; the first bytes of a character that this byte continues move with
        // it into the next run.
        std::int32_t keep = m_count;
        if (glyph == kContinuation) {
            while (keep > 0) {
                --keep;
                if (m_glyphs[keep] != kContinuation)
                    break;
            }
        }
        // Example: bytes 126 and 127 are the first two of a three-byte character and the third
        // arrives. Then keep is 126 and moved is 2: the run ends with 126 bytes, the two bytes go
        // to the front, and the new one lands at index 2.
        const std::int32_t moved = m_count - keep;
        if (moved == m_count && m_count == kBufferSize) {
            // One character fills the whole buffer: it cannot move, so it ends here.
            Flush();
        } else {
            // The moved entries are copied aside before the flush because Flush writes its
            // terminating zero at m_bytes[keep], over the first of them.
            GSTPoint<float> positions[kBufferSize];
            float advances[kBufferSize], spacings[kBufferSize];
            std::int32_t glyphs[kBufferSize];
            std::uint8_t bytes[kBufferSize];
            std::int64_t indices[kBufferSize];
            auto save = [&](auto* from, auto* to) { std::copy(from + keep, from + m_count, to); };
            save(m_positions, positions);
            save(m_advances, advances);
            save(m_spacings, spacings);
            save(m_glyphs, glyphs);
            save(m_bytes, bytes);
            save(m_characterIndices, indices);
            m_count = keep;
            Flush();
            auto restore = [&](auto* from, auto* to) { std::copy(from, from + moved, to); };
            restore(positions, m_positions);
            restore(advances, m_advances);
            restore(spacings, m_spacings);
            restore(glyphs, m_glyphs);
            restore(bytes, m_bytes);
            restore(indices, m_characterIndices);
            m_count = moved;
        }
        m_baseline = position.y;
    }
    const std::int32_t i = m_count;
    // Positions are buffered with the origin already added, so entries moved to a new run are
    // restored unchanged.
    m_positions[i] = {position.x + m_origin.x, position.y + m_origin.y};
    m_advances[i] = advance;
    m_spacings[i] = spacing;
    m_glyphs[i] = glyph;
    m_bytes[i] = byte;
    m_characterIndices[i] = characterIndex;
    m_count = i + 1;
}

std::int32_t GSTextOutput::DrawAttachment(GSTPoint<float>, GSTextOutputAttachment*)
{
    return Flush();
}

std::int32_t GSTextOutput::Flush()
{
    if (m_count <= 0)
        return 0;
    m_bytes[m_count] = 0;
    std::int32_t result = OutputRun();
    // The count is cleared only after OutputRun has read the run. An override therefore must not
    // call Flush or a setter that flushes, or it would be entered again with the same bytes.
    m_count = 0;
    return result;
}

std::int32_t GSTextOutput::NextCharacterIndex(std::int32_t i) const
{
    std::int32_t next = i + 1;
    while (next < m_count && m_glyphs[next] == kContinuation)
        ++next;
    return std::min(next, m_count);
}

// ==== sub-runs of one spacing ==========================================================================

float GSKernedTextOutput::SumAdvances(std::int32_t from, std::int32_t to) const
{
    float sum = 0.0f;
    for (std::int32_t k = from; k < to; ++k)
        sum += m_advances[k];
    return sum;
}

float GSKernedTextOutput::SpacingAfter(std::int32_t b, std::int32_t n) const
{
    // With explicit spacing the next character's own value decides whether it still belongs:
    // spacings 0, 0, 2, 2 give two sub-runs of two characters.
    if (m_explicitSpacing)
        return m_spacings[n];
    float spacing = m_positions[n].x - m_positions[b].x - SumAdvances(b, n);
    return std::fabs(spacing) < kSpacingTolerance ? 0.0f : spacing;
}

float GSKernedTextOutput::SpacingFrom(std::int32_t start) const
{
    if (m_explicitSpacing)
        return m_spacings[start];
    const std::int32_t second = NextCharacterIndex(start);
    return second < m_count ? SpacingAfter(start, second) : 0.0f;
}

// Walks the run character by character and closes a sub-run where the spacing changes. Measured
// example: x positions 0, 10, 22, 34 with advances of 10 give gaps 0, 2, 2, so one sub-run holds
// the first two characters with spacing 0 and another starts at 22 with spacing 2.
std::int32_t GSKernedTextOutput::OutputRun()
{
    const std::int32_t count = m_count;
    if (count <= 0)
        return 0;
    float spacing = SpacingFrom(0);

    std::int32_t result = 0;
    std::int32_t start = 0;
    auto output = [&](std::int32_t end) {
        GSString text(reinterpret_cast<const char*>(m_bytes + start), end - start,
                      static_cast<std::int8_t>(m_encoding & 0xFF));
        result =
            OutputKernedRun(start, m_positions[start], spacing, text, m_glyphs + start, m_advances + start);
    };
    for (std::int32_t b = 0; b < count;) {
        const std::int32_t n = NextCharacterIndex(b);
        // The last character has no successor to measure against, so it keeps the current spacing
        // and no entry past the count is read.
        const float next = n >= count ? spacing : SpacingAfter(b, n);
        if (n < count && std::fabs(next - spacing) >= kSpacingTolerance) {
            // The gap before the next character is the sub-runs' concern (each has its own
            // origin); the new sub-run takes the spacing between its own first characters.
            output(n);
            start = n;
            spacing = SpacingFrom(n);
        }
        b = n;
    }
    if (start < count)
        output(count);
    return result;
}

#pragma once
// The receiver of laid-out text. The layout does not draw itself: it tells a text output which
// font, colours and outline style apply, where each line's origin lies, and then, byte by byte of
// the UTF-8 text, which glyph stands where. GSTextOutput collects consecutive bytes that share
// font, colours, outline style and baseline into a run of at most 128 bytes and hands each
// finished run to its subclass in one call; GSKernedTextOutput cuts every run further into
// sub-runs with one uniform spacing between their characters, for targets that place a whole
// string at once.
//
// Calling order of one drawing: SetTextEncoding; per attribute run SetFont, SetTextColor,
// SetOutlineColor, SetOutlineStyle as needed; per line SetOrigin; per byte AddGlyph (or
// DrawAttachment); decoration lines through DrawLine; finally Flush. The attribute setters flush
// only on a real change, so a run spans as many glyphs as it can. A character (a byte whose glyph
// code is not kContinuation, with the kContinuation bytes after it) is never split between runs.
//
// Outputs are not reference counted: they live on the stack or in the object that draws, for one
// drawing, on one thread.

#include "colour/value/GSColor.h"
#include "drawing/style/GSLineStyle.h"
#include "fonts/value/GSFont.h"
#include "foundation/containers/GSRange.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/string/GSString.h"

#include <cstdint>

class GSDrawing;

// An inline object of laid-out text that draws itself (the text engine's attachments).
class GSTextOutputAttachment
{
public:
    virtual ~GSTextOutputAttachment() = default;
    // Draws the object with its origin at the position (the output's origin included); the
    // answer is the text output's.
    virtual std::int32_t DrawAttachment(GSDrawing& drawing, GSTPoint<float> position) = 0;
};

class GSTextOutput
{
public:
    static constexpr std::int32_t kBufferSize = 128;
    // Glyph codes: a byte without a glyph, and a byte that continues the character before it.
    static constexpr std::int32_t kNoGlyph = -1;
    static constexpr std::int32_t kContinuation = -2;

    GSTextOutput();
    GSTextOutput(const GSTextOutput&) = delete;
    GSTextOutput& operator=(const GSTextOutput&) = delete;
    virtual ~GSTextOutput();

    // Stores the encoding mark of the text being drawn (the signed mark of the text storage's
    // string); its low byte marks the run strings. The range and the first line are not used.
    virtual void SetTextEncoding(std::int32_t encoding, GSRange range = GSRange(),
                                 std::int32_t firstLine = 0);
    // A decoration line between two points relative to the origin. Nothing here.
    virtual void DrawLine(GSTPoint<float> from, GSTPoint<float> to, const GSColor& color,
                          const GSLineStyle& style);
    // A filled rectangle relative to the origin. Nothing here.
    virtual void FillRect(const GSTRect<float>& rect, const GSColor& color);
    // Each setter flushes first when the value really changes (SetOutlineStyle only while the
    // outline colour is visible), then stores it.
    virtual void SetFont(const GSFont& font);
    virtual void SetTextColor(const GSColor& color);
    virtual void SetOrigin(GSTPoint<float> origin);
    virtual void SetOutlineColor(const GSColor& color);
    virtual void SetOutlineStyle(const GSLineStyle& style);
    // Appends one byte of text: its position relative to the origin, glyph code, the byte, the
    // glyph's advance and the extra space after it, and its index in the text storage.
    virtual void AddGlyph(std::int64_t characterIndex, GSTPoint<float> position, std::int32_t glyph,
                          std::uint8_t byte, float advance, float spacing);
    // An inline object at a position relative to the origin: flushes (here nothing more).
    virtual std::int32_t DrawAttachment(GSTPoint<float> position, GSTextOutputAttachment* attachment);
    // Hands the buffered run to OutputRun and empties the buffer; 0 at once when it is empty.
    virtual std::int32_t Flush();

    // ---- reading the state ---------------------------------------------------------------------

    std::int32_t GetTextEncoding() const { return m_encoding; }
    GSFont& GetFont() { return m_font; }
    const GSColor& GetTextColor() const { return m_textColor; }
    const GSColor& GetOutlineColor() const { return m_outlineColor; }
    const GSLineStyle& GetOutlineStyle() const { return m_outlineStyle; }
    GSTPoint<float> GetOrigin() const { return m_origin; }
    std::int32_t GetCount() const { return m_count; }

protected:
    // Consumes the buffered run (count, bytes, positions, advances, spacings, glyph codes,
    // character indices).
    virtual std::int32_t OutputRun() = 0;
    // The first index after i whose glyph code is not kContinuation, or the count.
    std::int32_t NextCharacterIndex(std::int32_t i) const;

    std::int32_t m_encoding = GSString::kUTF8;
    GSFont m_font;
    GSColor m_textColor;
    GSColor m_outlineColor;
    GSLineStyle m_outlineStyle;
    GSTPoint<float> m_origin{};
    float m_baseline = 0.0f;
    std::int32_t m_count = 0;
    GSTPoint<float> m_positions[kBufferSize];
    float m_advances[kBufferSize];
    float m_spacings[kBufferSize];
    std::int32_t m_glyphs[kBufferSize];
    std::uint8_t m_bytes[kBufferSize + 1];
    std::int64_t m_characterIndices[kBufferSize];
};

class GSKernedTextOutput : public GSTextOutput
{
public:
    // explicitSpacing 1: the spacing given with the glyphs decides the sub-runs; 0: the spacing
    // is measured from the positions.
    explicit GSKernedTextOutput(std::int16_t explicitSpacing) : m_explicitSpacing(explicitSpacing) {}

protected:
    std::int32_t OutputRun() override;
    // One sub-run: its first buffered byte, the absolute position of its first glyph, the uniform
    // extra space between its characters, its bytes as a string with the output's encoding mark,
    // the glyph codes of its bytes and the buffered advances from startIndex on.
    virtual std::int32_t OutputKernedRun(std::int32_t startIndex, GSTPoint<float> origin, float spacing,
                                         const GSString& text, const std::int32_t* glyphCodes,
                                         const float* advances) = 0;
    // The sum of the advances of the bytes from <= k < to (0 when from >= to).
    float SumAdvances(std::int32_t from, std::int32_t to) const;

private:
    // The spacing after the character that starts at b and ends before n.
    float SpacingAfter(std::int32_t b, std::int32_t n) const;
    // The spacing of a sub-run that starts at a character: the spacing given with its first byte,
    // or the one measured after its first character (0 when it is the run's last).
    float SpacingFrom(std::int32_t start) const;

    std::int16_t m_explicitSpacing;
};

// The text output onto a drawing: runs, clusters, outlines, selection, lines, rectangles and
// attachments.

#include "drawing/text/GSDrawingTextOutput.h"

#include "colour/theme/GSUITheme.h"
#include "drawing/core/GSDrawing.h"
#include "drawing/text/GSGlyphRun.h"

// Draws runs of text, lines, rectangles and attachments onto one GSDrawing. A run arrives in
// OutputKernedRun, which asks PrepareColors to load the colours for the selection state of its
// first character, then draws the run in one call or walks it with DrawCluster. The colours live
// in the drawing and not in the calls, so PrepareColors has to run again wherever IsSelected
// changes its answer inside the run. SetFont only marks the drawing's font as stale; the next
// PrepareColors with a visible text colour rebuilds it.
GSDrawingTextOutput::GSDrawingTextOutput(GSDrawing* drawing) : GSKernedTextOutput(0), m_drawing(drawing) {}

GSDrawingTextOutput::~GSDrawingTextOutput() = default;

void GSDrawingTextOutput::DrawLine(GSTPoint<float> from, GSTPoint<float> to, const GSColor& color,
                                   const GSLineStyle& style)
{
    m_drawing->SetLineStyle(style);
    m_drawing->SetLineColor(color);
    m_drawing->MoveTo({from.x + m_origin.x, from.y + m_origin.y});
    // A line that cannot be added leaves the path without it: nothing to stroke.
    (void)m_drawing->LineTo({to.x + m_origin.x, to.y + m_origin.y});
    m_drawing->StrokePath(1);
}

void GSDrawingTextOutput::FillRect(const GSTRect<float>& rect, const GSColor& color)
{
    m_drawing->SetFillColor(color);
    m_drawing->FillRect({rect.x + m_origin.x, rect.y + m_origin.y, rect.width, rect.height});
}

void GSDrawingTextOutput::SetFont(const GSFont& font)
{
    GSKernedTextOutput::SetFont(font);
    m_drawingFontValid = false;
}

std::int32_t GSDrawingTextOutput::DrawAttachment(GSTPoint<float> position, GSTextOutputAttachment* attachment)
{
    // The flush comes first so that text still waiting in the buffer is drawn before the
    // attachment and lies beneath it.
    std::int32_t result = Flush();
    if (attachment)
        return attachment->DrawAttachment(*m_drawing, {position.x + m_origin.x, position.y + m_origin.y});
    return result;
}

void GSDrawingTextOutput::PrepareColors(bool selected, bool& fill, bool& outline)
{
    fill = false;
    // The override is chosen before the visibility test, so an invisible override turns the fill
    // off even when the output's own text colour is visible.
    GSColor text = m_textColorOverride ? *m_textColorOverride : m_textColor;
    if (text.IsVisible()) {
        if (!m_drawingFontValid) {
            m_drawingFont = GSDrawingFont(m_font);
            m_drawingFontValid = true;
        }
        m_drawing->SetFont(m_drawingFont);
        if (selected)
            text = GetUITextColorFor(m_selectionColorSwitch ? kSelectedTextAlternateKind : kSelectedTextKind,
                                     nullptr);
        m_drawing->SetTextColor(text);
        // The fill colour follows the text colour because DrawCluster fills glyph outlines as
        // paths, while the other calls draw text.
        m_drawing->SetFillColor(text);
        fill = true;
    }
    outline = false;
    const GSColor& line = m_outlineColorOverride ? *m_outlineColorOverride : m_outlineColor;
    if (!line.IsVisible() || m_outlineStyle.GetWidth() < 0.0f)
        return;
    m_drawing->SetLineColor(line);
    m_drawing->SetLineStyle(m_outlineStyle);
    outline = true;
    // Room for a glyph's outline, kept from cluster to cluster; without it the path grows as
    // needed.
    if (m_glyphPath.Count() == 0)
        (void)m_glyphPath.Reserve(256);
}

bool GSDrawingTextOutput::IsSelected(std::int32_t bufferIndex) const
{
    if (m_selection.length < 1 || bufferIndex < 0 || bufferIndex >= m_count)
        return false;
    // The selection is given in storage indices and not in buffer positions, hence the lookup.
    // With location 3 and length 2, the characters stored at 3 and 4 are selected and the one at 5
    // is not.
    const std::int64_t index = m_characterIndices[bufferIndex];
    return index >= m_selection.location && index < m_selection.ClampedEnd();
}

std::int32_t GSDrawingTextOutput::OutputKernedRun(std::int32_t startIndex, GSTPoint<float> origin,
                                                  float spacing, const GSString& text,
                                                  const std::int32_t* glyphCodes, const float* advances)
{
    bool selected = IsSelected(startIndex);
    bool fill = false, outline = false;
    PrepareColors(selected, fill, outline);
    if (m_clusterByCluster == 0 && fill && spacing == 0.0f) {
        m_drawing->DrawText(origin, text, 1);
        // The whole run is now on the drawing, so the walk below must not fill it a second time.
        // Fill stays off until the selection state changes, when PrepareColors decides it anew.
        fill = false;
    }
    // Nothing more to draw, unless a selection may change the state inside the run: its
    // clusters are then drawn again in their own state's colours.
    if (!fill && !outline && m_selection.length < 1)
        return 0;
    const std::int32_t n = static_cast<std::int32_t>(text.Length());
    float x = origin.x;
    for (std::int32_t i = 0; i < n;) {
        // Testing before each cluster lets the state flip in the middle of a run. A cluster takes
        // the state of its first byte.
        if (IsSelected(startIndex + i) != selected) {
            selected = !selected;
            PrepareColors(selected, fill, outline);
        }
        const std::int32_t next = DrawCluster(startIndex, i, {x, origin.y}, text, glyphCodes, fill, outline);
        // A cluster may span several bytes, and the advances of all of them move x. The extra
        // spacing is then added once per cluster, not once per byte.
        for (std::int32_t k = i; k < next; ++k)
            x += advances[k];
        x += spacing;
        i = next;
    }
    return 0;
}

std::int32_t GSDrawingTextOutput::DrawCluster(std::int32_t startIndex, std::int32_t i,
                                              GSTPoint<float> position, const GSString& text,
                                              const std::int32_t* glyphCodes, bool fill, bool outline)
{
    // The next character is a buffer index and is made relative to the run: with startIndex 10, i
    // 2 and a next character at 14, end is 4. The minimum of i + 1 guarantees progress, without
    // which the loop in OutputKernedRun could run forever.
    const std::int32_t end = std::max(NextCharacterIndex(startIndex + i) - startIndex, i + 1);
    const std::int32_t glyph = glyphCodes[i];
    m_clusterString =
        GSString(text.CString() + i, std::min<std::int64_t>(end, text.Length()) - i, text.Encoding());
    if (outline) {
        if (glyph >= 0 && GetGlyphPath(m_font, static_cast<std::uint32_t>(glyph), m_glyphPath, true) == 0) {
            RestoreDrawingMatrixGuard restore(*m_drawing);
            // The glyph's path has its origin at (0, 0) on the baseline, so the matrix carries it
            // to the cluster. The guard undoes this at the end of the block; otherwise the shifts
            // would add up from cluster to cluster.
            m_drawing->ConcatMatrix(GSDrawingMatrix::MakeTranslation(position.x, position.y));
            m_drawing->SetPath(m_glyphPath);
            // GetGlyphPath appends to the path it is given, so both branches empty it, or the next
            // cluster would draw this outline again.
            m_glyphPath.Clear();
            // The fill goes first so that the stroke lies on top of it.
            if (fill)
                m_drawing->FillPath(0);
            m_drawing->StrokePath(1);
        } else {
            m_glyphPath.Clear();
        }
        return end;
    }
    if (fill) {
        if (glyph >= 0)
            m_drawing->DrawGlyph(position, m_clusterString, glyph, 1);
        else
            m_drawing->DrawText(position, m_clusterString, 1);
    }
    return end;
}

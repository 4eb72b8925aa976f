#pragma once
// The text output that draws onto a GSDrawing: runs of glyphs as text or as glyph outlines,
// selection highlighting, decoration lines, filled rectangles and attachments. Text cells of the
// interface use it as it is; the text layer's outputs draw cluster by cluster.
//
// A filled run without extra spacing goes to the drawing as one text call (unless the
// cluster-by-cluster switch is set); every other run is drawn cluster by cluster (a character
// start with its continuation bytes), each cluster at the position its advances give, by its
// glyph index. Outlined text strokes each glyph's outline in the outline colour and line style,
// and fills it too when the run was not drawn whole. The drawing's font, colours, line style,
// current path and matrix are changed as a side effect; the matrix is restored after each
// outlined cluster.
//
// The drawing is not owned and must outlive the output. Callers set the switches, the selection
// and the overrides after construction, feed the layout's glyphs, Flush, and destroy the output.

#include "drawing/core/GSDrawingFont.h"
#include "drawing/text/GSTextOutput.h"
#include "geometry/paths/GSDrawingPath.h"

#include <cstdint>

class GSDrawing;

class GSDrawingTextOutput : public GSKernedTextOutput
{
public:
    // Theme colour kinds of selected text.
    static constexpr std::int32_t kSelectedTextKind = 9;
    static constexpr std::int32_t kSelectedTextAlternateKind = 13;

    explicit GSDrawingTextOutput(GSDrawing* drawing);
    ~GSDrawingTextOutput() override;

    void DrawLine(GSTPoint<float> from, GSTPoint<float> to, const GSColor& color,
                  const GSLineStyle& style) override;
    void FillRect(const GSTRect<float>& rect, const GSColor& color) override;
    void SetFont(const GSFont& font) override;
    // Flushes, then lets the attachment draw itself onto the drawing at the position (the
    // origin added); its answer, or the flush's without an attachment.
    std::int32_t DrawAttachment(GSTPoint<float> position, GSTextOutputAttachment* attachment) override;

    // ---- switches, selection, overrides --------------------------------------------------------

    // 1: filled runs without extra spacing are drawn cluster by cluster too.
    void SetClusterByCluster(std::int16_t on) { m_clusterByCluster = on; }
    // Characters whose storage index lies in [location, location + length) are drawn selected;
    // a length below 1 selects nothing.
    void SetSelection(GSRange selection) { m_selection = selection; }
    // 1: selected text takes the theme colour of kind 13, else of kind 9.
    void SetSelectionColorSwitch(std::int16_t on) { m_selectionColorSwitch = on; }
    // Colours that replace the output's text and outline colours (not owned; null for none).
    void SetTextColorOverride(const GSColor* color) { m_textColorOverride = color; }
    void SetOutlineColorOverride(const GSColor* color) { m_outlineColorOverride = color; }

    // ---- the parts of a run ----------------------------------------------------------------------

    // Prepares the drawing's colours for text in the given selection state: fill when the text
    // colour is visible (font, text and fill colour set), outline when the outline colour is
    // visible and the outline style has a width of 0 or more (line colour and style set).
    void PrepareColors(bool selected, bool& fill, bool& outline);
    // Whether the buffered character at the index is selected.
    bool IsSelected(std::int32_t bufferIndex) const;
    // Draws the cluster at run-relative index i of the sub-run that starts at buffer index
    // startIndex; the run-relative index where the next cluster starts.
    std::int32_t DrawCluster(std::int32_t startIndex, std::int32_t i, GSTPoint<float> position,
                             const GSString& text, const std::int32_t* glyphCodes, bool fill, bool outline);

protected:
    std::int32_t OutputKernedRun(std::int32_t startIndex, GSTPoint<float> origin, float spacing,
                                 const GSString& text, const std::int32_t* glyphCodes,
                                 const float* advances) override;

private:
    std::int16_t m_clusterByCluster = 0;
    GSRange m_selection = GSRange::NotFound();
    std::int16_t m_selectionColorSwitch = 0;
    const GSColor* m_textColorOverride = nullptr;
    const GSColor* m_outlineColorOverride = nullptr;
    GSDrawing* m_drawing;
    GSDrawingPath<float> m_glyphPath;
    GSString m_clusterString;
    // The drawing's form of the output's font, made again when the font changes.
    GSDrawingFont m_drawingFont;
    bool m_drawingFontValid = false;
};

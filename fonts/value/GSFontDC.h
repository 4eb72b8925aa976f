#pragma once
// A measuring context for repeated measuring of one font: the font created once, at its own
// height or at the reference height, with the scales that take its figures to the font's units.
// It belongs to one thread and must be closed by its owner (the destructor closes it too).

#include "fonts/system/GSLogFont.h"
#include "fonts/system/GSSystemFont.h"
#include "foundation/object/GSObject.h"

class GSFont;

class GSFontDC
{
public:
    // Open modes: at the font's own height; at the reference height when the size is below it;
    // as the font's reference-measuring bit says.
    enum : int { kOwnHeight = 0, kReferenceHeight = 1, kAsFontSays = 2 };

    GSFontDC() = default;
    ~GSFontDC() { Close(); }
    GSFontDC(const GSFontDC&) = delete;
    GSFontDC& operator=(const GSFontDC&) = delete;

    // 0 when the font could be created; 1 otherwise and when the context is open already.
    [[nodiscard]] GSStatus Open(GSFont& font, int mode);
    [[nodiscard]] GSStatus EnsureOpen(GSFont& font, int mode);
    void Close();
    bool IsOpen() const { return m_open; }

    const GSSystemFont& GetSystemFont() const { return m_font; }
    const GSLogFont& GetLogFont() const { return m_logFont; }
    float GetVerticalScale() const { return m_verticalScale; }
    float GetHorizontalScale() const { return m_horizontalScale; }

private:
    GSSystemFont m_font;
    GSLogFont m_logFont;
    float m_verticalScale = 1.0f;
    float m_horizontalScale = 1.0f;
    bool m_open = false;
};

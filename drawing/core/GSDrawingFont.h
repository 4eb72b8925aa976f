#pragma once
// The font as the drawing keeps it: a family name, a size in user units, the ascent above the
// baseline and a horizontal scale, and, when the font was given as a font of the font layer
// (GSFont), that font itself, whose face draws the glyphs. A drawing font made from a family
// name and a size alone draws with the face the font layer resolves for that family (the
// interface face for no family); until a face is known, its ascent is the usual 0.8 of the size.
//
// The font layer's font is held as an unchangeable value shared by all copies, completed (metrics
// computed) before it is shared, so that drawings on several threads may copy the same drawing
// font; a drawing that uses it works on a copy of its own.

#include "fonts/value/GSFont.h"
#include "foundation/string/GSString.h"

#include <cmath>
#include <memory>

class GSDrawingFont
{
public:
    GSDrawingFont() = default;
    explicit GSDrawingFont(float size) : m_size(size < 0.0001f ? 0.0001f : size), m_ascent(0.8f * m_size) {}
    GSDrawingFont(const GSString& family, float size, float ascent, float horizontalScale)
        : m_family(family), m_size(size), m_ascent(ascent), m_horizontalScale(horizontalScale)
    {
    }
    // The font layer's font: its family, size, ascent and horizontal scale.
    explicit GSDrawingFont(const GSFont& font)
    {
        auto complete = std::make_shared<GSFont>(font);
        const GSFontMetrics& metrics = complete->GetMetrics();
        m_family = complete->GetName();
        m_size = metrics.size;
        m_ascent = metrics.ascent;
        m_horizontalScale = metrics.horizontalScale;
        m_font = std::move(complete);
    }

    // The process-wide default font: 12 units, no family named.
    static const GSDrawingFont& DefaultFont()
    {
        static const GSDrawingFont font(12.0f);
        return font;
    }

    // The same face with another size and horizontal scale; the ascent follows the size.
    GSDrawingFont WithSizeAndScale(float size, float horizontalScale) const
    {
        float ratio = m_size != 0.0f ? m_ascent / m_size : 0.8f;
        GSDrawingFont scaled(m_family, size, ratio * size, horizontalScale);
        scaled.m_font = m_font;
        return scaled;
    }

    const GSString& GetFamily() const { return m_family; }
    float GetSize() const { return m_size; }
    float GetAscent() const { return m_ascent; }
    float GetHorizontalScale() const { return m_horizontalScale; }
    // The font layer's font this drawing font was made from, or null.
    const std::shared_ptr<const GSFont>& GetFont() const { return m_font; }
    bool IsEqual(const GSDrawingFont& other) const
    {
        return m_size == other.m_size && m_ascent == other.m_ascent &&
               m_horizontalScale == other.m_horizontalScale && m_family.Compare(other.m_family) == 0 &&
               (m_font == other.m_font || (m_font && other.m_font && m_font->IsSame(*other.m_font)));
    }

private:
    GSString m_family;
    float m_size = 12.0f;
    float m_ascent = 9.6f;
    float m_horizontalScale = 1.0f;
    std::shared_ptr<const GSFont> m_font;
};

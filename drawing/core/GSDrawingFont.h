#pragma once
// The font as the drawing keeps it: a family name, a size in user units, the ascent above the
// baseline and a horizontal scale. The font layer's faces, metrics and outlines reach the drawing
// through this value: the font layer fills in the ascent from the face's metrics and back ends
// that output text look the face up by its family name. Until a face is known, the ascent is
// the usual 0.8 of the size.

#include "foundation/string/GSString.h"

#include <cmath>

class GSDrawingFont
{
public:
    GSDrawingFont() = default;
    explicit GSDrawingFont(float size) : m_size(size < 0.0001f ? 0.0001f : size), m_ascent(0.8f * m_size) {}
    GSDrawingFont(const GSString& family, float size, float ascent, float horizontalScale)
        : m_family(family), m_size(size), m_ascent(ascent), m_horizontalScale(horizontalScale)
    {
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
        return GSDrawingFont(m_family, size, ratio * size, horizontalScale);
    }

    const GSString& GetFamily() const { return m_family; }
    float GetSize() const { return m_size; }
    float GetAscent() const { return m_ascent; }
    float GetHorizontalScale() const { return m_horizontalScale; }
    bool IsEqual(const GSDrawingFont& other) const
    {
        return m_size == other.m_size && m_ascent == other.m_ascent &&
               m_horizontalScale == other.m_horizontalScale && m_family.Compare(other.m_family) == 0;
    }

private:
    GSString m_family;
    float m_size = 12.0f;
    float m_ascent = 9.6f;
    float m_horizontalScale = 1.0f;
};

#pragma once
// A face opened by FreeType alone, for tests that compare the font layer (and what is built on it)
// with FreeType's own figures and outlines.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include <cstdint>
#include <string>

namespace fonttest {

class FreeTypeFace
{
public:
    FreeTypeFace(const std::string& path, int index)
    {
        EXPECT_EQ(FT_Init_FreeType(&m_library), 0);
        EXPECT_EQ(FT_New_Face(m_library, path.c_str(), index, &m_face), 0);
    }
    ~FreeTypeFace()
    {
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    FT_Face operator->() const { return m_face; }
    FT_Face get() const { return m_face; }
    // The advance of a character in font units, unhinted.
    std::int32_t Advance(std::uint32_t code) const
    {
        FT_Fixed advance = 0;
        FT_Get_Advance(m_face, FT_Get_Char_Index(m_face, code), FT_LOAD_NO_SCALE, &advance);
        return static_cast<std::int32_t>(advance);
    }
    // Loads the character's glyph unhinted at 192 pixels per em and hands its outline to the
    // functions; the glyph's index goes to glyphOut. False when it has none.
    bool DecomposeReferenceOutline(std::uint32_t code, std::uint32_t* glyphOut, const FT_Outline_Funcs& funcs,
                                   void* user) const
    {
        if (!m_face)
            return false;
        FT_Set_Pixel_Sizes(m_face, 0, 192);
        *glyphOut = FT_Get_Char_Index(m_face, code);
        if (FT_Load_Glyph(m_face, *glyphOut, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            return false;
        return FT_Outline_Decompose(&m_face->glyph->outline, &funcs, user) == 0;
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

} // namespace fonttest

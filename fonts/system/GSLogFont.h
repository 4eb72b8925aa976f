#pragma once
// The logical font description through which fonts are created for measuring, outlines and
// glyph placement: the fields of the Windows logical font record, in its order and widths
// (92 bytes), so that stored and copied descriptions keep their meaning. The face name holds at
// most 31 UTF-16 units and is always terminated.

#include "foundation/string/GSString.h"

#include <cstdint>

struct GSLogFont
{
    // Character sets of lfCharSet.
    enum : std::uint8_t { kAnsiCharSet = 0, kDefaultCharSet = 1, kSymbolCharSet = 2 };
    // The output precision every font of the program asks for; passed through unchanged.
    static constexpr std::uint8_t kOutPrecision = 12;
    static constexpr int kFaceNameUnits = 32;

    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char16_t lfFaceName[kFaceNameUnits] = {};

    // Every field 0, the output precision 12.
    void Clear()
    {
        *this = GSLogFont();
        lfOutPrecision = kOutPrecision;
    }
    // The face name becomes the first 31 UTF-16 units of the text (a surrogate pair that would be
    // cut is left out whole); empty for an empty text.
    void SetFaceName(const GSString& name);
    // The face name as UTF-8 text.
    GSString GetFaceName() const;
    bool HasFaceName() const { return lfFaceName[0] != 0; }
};

static_assert(sizeof(GSLogFont) == 92, "the logical font description keeps the Windows record's size");

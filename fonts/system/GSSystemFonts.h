#pragma once
// The installed fonts as fontconfig knows them: the list of scalable OpenType and TrueType faces
// with their family and style names, weights, widths and slants, the face that fontconfig picks
// for a family name, and the face and size of the desktop's interface font.
//
// The fonts come from the system's fontconfig configuration, or, after UseFontFiles, from a fixed
// list of files alone (so that tests see the same fonts on every machine). Every function may be
// called on any thread.

#include "fonts/system/GSLogFont.h"
#include "foundation/string/GSString.h"

#include <cstdint>
#include <string>
#include <vector>

// One installed face.
struct GSSystemFaceRecord
{
    // The family name in the user-interface language (else English, else the first one given).
    GSString familyName;
    // The face's style name in the same choice of language ("Bold Italic").
    GSString styleName;
    // The face's PostScript name; empty when the font names none.
    GSString postScriptName;
    // 100 to 1000 in the OpenType sense.
    std::int32_t weight = 400;
    // The width class times 100 (100 ultra-condensed ... 500 normal ... 900 ultra-expanded).
    std::int32_t stretch = 500;
    // 1 for an italic or oblique face.
    std::int32_t styleFlags = 0;
    // The font file and the face's index in it (a named instance of a variable font in the high
    // 16 bits).
    std::string file;
    std::int32_t index = 0;
};

// The fonts are the given files alone; interfaceFamily and interfacePixelSize describe the
// desktop's interface font (an empty family: the first family of the files). Drops the faces
// opened so far.
void UseFontFiles(const std::vector<std::string>& files, const GSString& interfaceFamily,
                  float interfacePixelSize);
// Back to the system's configuration.
void UseSystemFontConfiguration();

// Every installed scalable OpenType or TrueType face (a variable font by its named instances),
// with names chosen for the language (1 English, 2 German, ...).
std::vector<GSSystemFaceRecord> EnumerateSystemFaces(std::int32_t language);

// The face fontconfig picks for a family name, weight and slant (its substitutes and aliases
// included); false when it picks none.
bool MatchSystemFace(const GSString& family, std::int32_t weight, bool italic, std::string& file,
                     std::int32_t& index);
// The family name fontconfig gives a name as substitute: the family of the face it picks for
// that name; empty when it picks none.
GSString MatchSystemFamilyName(const GSString& family);

// The desktop's interface font: fontconfig's default sans-serif family and its pixel size.
GSString GetInterfaceFamilyName();
float GetInterfacePixelSize();

// Rescans the font folders when they changed since the last scan; true when anything changed.
bool BringSystemFontsUpToDate();

// ---- the interface fonts of the desktop ---------------------------------------------------------------

// The stock interface font: the desktop's interface family at its pixel size (a negative
// height: the em size).
GSLogFont GetStockInterfaceFont();
// The fonts of window captions, small captions, menus and messages; false when the desktop's
// interface font cannot be told (no family).
struct GSNonClientFonts
{
    GSLogFont* caption;
    GSLogFont* smallCaption;
    GSLogFont* menu;
    GSLogFont* message;
};
bool GetNonClientFonts(const GSNonClientFonts& fonts);

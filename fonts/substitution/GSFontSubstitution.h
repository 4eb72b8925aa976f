#pragma once
// The substitution of fonts that imported documents name but this machine lacks. The answer comes
// from the user's saved substitutions, from those already made in the import under way, from the
// user (through the substitution panel, which the user interface registers), or from an automatic
// match against the installed families.
//
// A substitution value is the face name, then ",Bold", ",Italic" or ",BoldItalic" for a bold or
// italic replacement, then "/" and the PostScript name of the face chosen.

#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstdint>

class GSFont;
class GSFontInfo;
class GSStringTable;

// The panel that asks the user: the user interface registers it (SetFontSubstitutionPanel).
class GSFontSubstitutionPanel
{
public:
    enum : std::int32_t { kOK = 0, kCancel = 1, kOKAndSave = 2 };

    virtual ~GSFontSubstitutionPanel() = default;
    // Shows the requested name and lets the user change `font` (it starts as the automatic
    // match). showDontAsk: the check box "In diesem Dokument nicht mehr fragen" is shown;
    // dontAsk receives its state. Answers kOK, kCancel or kOKAndSave.
    virtual std::int32_t Run(const GSString& requestedName, GSFont& font, bool showDontAsk,
                             bool& dontAsk) = 0;
};

// The panel to ask through (null: none; asking then matches automatically).
void SetFontSubstitutionPanel(GSFontSubstitutionPanel* panel);

// The installed replacement for a font name: the face name answered, and in the outputs given
// the face (not retained), weight, stretch and italic flag. ask lets it show the panel. Throws
// gs::userbreak_exception when the user cancels.
GSString SubstituteFont(const GSString& requestedName, GSFontInfo** face, std::int32_t* weight,
                        std::int32_t* stretch, std::int32_t* italic, bool ask);

// The saved substitutions (loaded from the data file "FontSubstitution" on first use and written
// back when the application closes).
GSStringTable& GetFontSubstitutionTable();
// Replaces the saved table's contents with another table's.
void CopyToFontSubstitutionTable(const GSStringTable& table);

// Splits a value: the face name is answered; the joined style words and the PostScript name go
// to the outputs given.
GSString ParseFontSubstitution(const GSString& value, GSString* styleWords, GSString* postScriptName);
// 1 with the weight and italic flag of a style word ("Italic", "Bold", "BoldItalic",
// "ItalicBold"), else 0 with the outputs untouched.
std::int32_t ParseFontStyleWords(const GSString& text, std::int32_t* weight, std::int32_t* italic);
// The tail of a value: "," and "Bold" and/or "Italic", then "/" and the face's PostScript name.
GSString FormatFontSubstitutionStyle(bool bold, bool italic, GSFontInfo* face);
// True when a font name names an italic or oblique style, also in the usual abbreviations of
// PostScript names ("MinionPro-It", "Helvetica-BoldOblique", "Font-Ital").
bool IsItalicFontName(const GSString& name);

// The matching behind the panel; runs without showing it when not asking. The family name of the
// font chosen, empty when the user cancelled.
GSString RunFontSubstitutionPanel(const GSString& requestedName, GSFontInfo** face, std::int32_t* weight,
                                  std::int32_t* stretch, std::int32_t* italic, bool ask);

// The substitution scope of one import, made on the stack around it: mode 1 asks the user, 0
// does not. Only the outermost scope on the main thread is active.
class FontSubstitutionScope
{
public:
    explicit FontSubstitutionScope(std::int16_t mode);
    ~FontSubstitutionScope();
    FontSubstitutionScope(const FontSubstitutionScope&) = delete;
    FontSubstitutionScope& operator=(const FontSubstitutionScope&) = delete;

    bool IsActive() const { return m_mode != 2; }
    GSStringTable& GetTable();

private:
    std::int16_t m_mode = 2;
    GSStringTable* m_table = nullptr;
};

// The mode of the current scope: 2 none, 0 not asking, 1 asking.
std::int16_t GetFontSubstitutionMode();

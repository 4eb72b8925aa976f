#pragma once
// Compound user-interface strings: one text carries the tool tip, the title and the displayed
// (menu) text of a command, separated by line feeds, with an optional suffix after a backspace
// character and an optional mnemonic marker ("(&X)" or "&X").

#include "foundation/string/GSString.h"

#include <cstdint>

// The text before the first line feed (the whole text without one).
GSString GetUIStringToolTip(const GSString& text);
// The text after the last line feed (the whole text without one), cut before its last backspace.
GSString GetUIStringDisplayText(const GSString& text);
// The displayed part without its mnemonic marker: a "(&" group is removed to the end, a lone
// ampersand is dropped; a parenthesis not followed by an ampersand leaves the text unchanged.
GSString GetUIStringDisplayTextWithoutMnemonic(const GSString& text);
// With two or more line feeds the text between the first two; with one the displayed part;
// without any the whole text.
GSString GetUIStringTitle(const GSString& text);
// The title; with trim its trailing full stops and ellipsis characters are removed.
GSString GetUIStringTitleTrimmed(const GSString& text, std::int16_t trim);

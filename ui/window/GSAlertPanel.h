#pragma once
// The program's message box: a heading, a message and up to three buttons, run by RunAlertPanel.
// The modal panel itself belongs to the dialog layer, which registers the runner that shows it;
// this layer gives the answer rules: a remembered answer shows nothing, the button texts get
// mnemonics of their own, Escape or closing answers the second button, and an answer that names
// a hidden button falls back to the one before it.

#include "foundation/string/GSString.h"

#include <cstdint>
#include <functional>

// Gives each text (in order) a mnemonic ("&" before a character) unless it has one: the texts
// that have one register theirs first; then each other text takes its first character whose
// upper-case form is not yet taken. A text whose characters are all taken stays as it is.
void AssignAlertMnemonics(GSString texts[3]);
// The mnemonic character of a text ("&" followed by a character), or 0.
char16_t GetMnemonicCharacter(const GSString& text);
// The stored answer of a remembered-answer key "section/key" (no "/": the empty section), or -1.
std::int16_t LookupRememberedAnswer(const GSString& rememberKey);
// The answer index moved back past hidden buttons (an empty text is a hidden button).
std::int16_t AdjustAlertAnswer(std::int16_t answer, const GSString texts[3]);

// Shows the panel modally and answers 0 (first button, Enter), 1 (second, Escape, closing) or 2.
using GSAlertRunner =
    std::function<std::int16_t(const GSString& heading, const GSString& message, const GSString texts[3])>;
void SetAlertRunner(GSAlertRunner runner);

std::int16_t RunAlertPanel(const GSString& heading, const GSString& message, const GSString& button1,
                           const GSString& button2, const GSString& button3, const GSString& rememberKey);
std::int16_t RunAlertPanelThen(const GSString& heading, const GSString& message, const GSString& button1,
                               const GSString& button2, const GSString& button3, const GSString& rememberKey,
                               void (*callback)(std::int16_t answer, void* context), void* context);

#pragma once
// Translating the texts of a panel's window when it is built. Dialog templates carry their texts
// in the source language; the panel's title and the texts of all its child windows are replaced
// by their translations from the global string table.
//
// A child's text T in a panel named N is looked up as "N:T", then as the part of that key from its
// first colon on (":T" when N has no colon), so that one source text can read differently in
// different panels; a text without translation stays. The panel's own title T is looked up as T,
// then as ":T" (or, when T holds a colon, as the part of T from its first colon on).
//
// GSLocalizablePanel is the small base of panels that holds the name.

#include "foundation/string/GSString.h"
#include "platform/window/core/WindowSystem.h"

#include <optional>

class GSLocalizablePanel
{
public:
    GSLocalizablePanel() = default;
    virtual ~GSLocalizablePanel();

    void SetLocalizationName(const GSString& name) { m_localizationName = name; }
    // The name; while it is empty it first becomes the title, and when that is empty too, the
    // native window's text.
    const GSString& GetLocalizationName(platform::WindowHandle window, const GSString& title);
    // Translates a newly built window of the panel and its children under the panel's name
    // (LocalizeWindowTexts with GetLocalizationName).
    void LocalizeWindow(platform::WindowHandle window, const GSString& title);

private:
    GSString m_localizationName;
};

// The translation of a key by the rule above; none when neither form has one.
std::optional<GSString> TranslateLocalizationKey(const GSString& key);
// The window's own text by the title rule, then its children's with the prefix name + ":".
void LocalizeWindowTexts(platform::WindowHandle window, const GSString& name);
// Every child window, and their children in turn, with the same prefix.
void LocalizeChildTexts(platform::WindowHandle window, const GSString& prefix);
// The title rule for the window's text; it is set when the translation differs.
void LocalizeWindowText(platform::WindowHandle window, const GSString& text);

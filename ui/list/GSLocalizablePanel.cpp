// Translating the texts of panels and their child windows.

#include "ui/list/GSLocalizablePanel.h"

namespace {

GSString NativeText(platform::WindowHandle window)
{
    return GSString::FromBSTR(platform::GetWindowText(window));
}

void SetNativeText(platform::WindowHandle window, const GSString& text)
{
    (void)platform::SetWindowText(window, text.ToBSTR()); // a window that went keeps nothing to translate
}

bool Differs(const GSString& a, const GSString& b)
{
    return a.Compare(b) != 0;
}

} // namespace

GSLocalizablePanel::~GSLocalizablePanel() = default;

const GSString& GSLocalizablePanel::GetLocalizationName(platform::WindowHandle window, const GSString& title)
{
    // The first text found is kept, so later calls ignore both arguments. A title translated
    // afterwards therefore can't change the prefix the children are looked up under.
    if (!m_localizationName.HasText()) {
        m_localizationName = title;
        if (!m_localizationName.HasText() && window != platform::kNoWindow)
            m_localizationName = NativeText(window);
    }
    return m_localizationName;
}

void GSLocalizablePanel::LocalizeWindow(platform::WindowHandle window, const GSString& title)
{
    const GSString name = GetLocalizationName(window, title); // a copy: the texts change below
    LocalizeWindowTexts(window, name);
}

std::optional<GSString> TranslateLocalizationKey(const GSString& key)
{
    // A lookup that hands back the key unchanged counts as no translation. The result is empty
    // then, not the key, so callers leave the window's text alone.
    GSString t = LocalizedString(key);
    if (Differs(t, key))
        return t;
    const std::int64_t colon = key.FindChar(':');
    // The colon stays in the shortened key: "Print:Size" is tried again as ":Size", while "OK",
    // which has none, becomes ":OK". A name that holds a colon itself is cut inside the name.
    const GSString fallback = colon >= 0 ? key.Substring(colon) : GSString(":") + key;
    t = LocalizedString(fallback);
    if (Differs(t, fallback))
        return t;
    return std::nullopt;
}

void LocalizeWindowText(platform::WindowHandle window, const GSString& text)
{
    if (window == platform::kNoWindow || !text.HasText())
        return;
    if (std::optional<GSString> t = TranslateLocalizationKey(text); t && Differs(*t, text))
        SetNativeText(window, *t);
}

void LocalizeChildTexts(platform::WindowHandle window, const GSString& prefix)
{
    if (window == platform::kNoWindow)
        return;
    for (platform::WindowHandle child : platform::GetChildWindows(window)) {
        const GSString text = NativeText(child);
        if (text.HasText()) {
            const GSString key = prefix + text;
            if (std::optional<GSString> t = TranslateLocalizationKey(key); t && Differs(*t, key))
                SetNativeText(child, *t);
        }
        // The prefix goes down unchanged, so a text nested deeper is still looked up under the
        // panel's name and not under its parent's text.
        LocalizeChildTexts(child, prefix);
    }
}

void LocalizeWindowTexts(platform::WindowHandle window, const GSString& name)
{
    if (window == platform::kNoWindow)
        return;
    // The children's prefix comes from the name passed in, so translating the title first doesn't
    // disturb their keys.
    LocalizeWindowText(window, NativeText(window));
    LocalizeChildTexts(window, name + GSString(":"));
}

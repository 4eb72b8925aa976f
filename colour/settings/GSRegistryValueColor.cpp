// Colour settings.

#include "colour/settings/GSRegistryValueColor.h"

#include "foundation/settings/GSSettingsStore.h"

// Moves colours between the settings store and memory as text, and applies the opacity options of
// a setting on both ways. GetSettingColor starts from a copy of the fallback, so missing or
// unreadable text yields the fallback. GSRegistryValueColor adjusts alpha in Set before the change
// is detected, and again in Read, since stored text may hold any alpha.
GSColor GetSettingColor(const GSString& section, const GSString& key, const GSColor& fallback)
{
    GSColor colour(fallback);
    GSString text = GetSettingString(section, key);
    if (text.HasText())
        (void)GSColor::ParseText(colour, false, text); // a text that is no colour leaves the copy alone
    return colour;
}

void WriteSettingColor(const GSString& section, const GSString& key, const GSColor& colour)
{
    // Nothing is stored when the text form could not be made: the old value stays.
    GSString text = colour.FormatText(false);
    if (text.HasText())
        WriteSettingString(section, key, text);
}

// ---- colours -----------------------------------------------------------------------------------

int GSRegistryValueColor::Set(const GSColor& colour)
{
    GSColor value(colour);
    if (m_options & kForceOpaque) {
        // With both flags the alpha snaps to one end: 0.5 becomes 1, 0.49 becomes 0.
        if (m_options & kKeepFullyTransparent)
            value.SetAlpha(value.GetAlpha() >= 0.5f ? 1.0f : 0.0f);
        else
            value.SetAlpha(1.0f);
    }
    return ChangeValue(value) ? 1 : 0;
}

void GSRegistryValueColor::Read(const GSString& section, const GSString& key, GSColor& value)
{
    // The incoming value serves as the fallback.
    value = GetSettingColor(section, key, value);
    // Here only an alpha of exactly 0 can stay; a stored 0.3 becomes 1, whereas Set would turn it
    // into 0.
    if ((m_options & kForceOpaque) && (value.GetAlpha() != 0.0f || !(m_options & kKeepFullyTransparent)))
        value.SetAlpha(1.0f);
}

void GSRegistryValueColor::Write(const GSString& section, const GSString& key, const GSColor& value)
{
    WriteSettingColor(section, key, value);
}

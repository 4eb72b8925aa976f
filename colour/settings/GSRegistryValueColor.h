#pragma once
// Colour settings: a colour kept in the settings store as its one-line text form, read and written
// directly or through a typed setting object.

#include "colour/value/GSColor.h"
#include "foundation/settings/GSRegistryValue.h"

// A colour stored as its text form (without the extended part); a copy of the fallback when
// nothing (or a text that is no colour) is stored.
GSColor GetSettingColor(const GSString& section, const GSString& key, const GSColor& fallback);
void WriteSettingColor(const GSString& section, const GSString& key, const GSColor& colour);

// Colours are the same setting value when they are equal with their alpha.
inline bool IsSameSettingValue(const GSColor& a, const GSColor& b)
{
    return a.IsEqual(b, true);
}

// A colour, stored as its one-line text form without the extended part.
class GSRegistryValueColor : public GSRegistryValue<GSColor>
{
public:
    // Option flags.
    enum : std::uint32_t {
        kForceOpaque = 0x1,          // the alpha is always 1
        kKeepFullyTransparent = 0x2, // with kForceOpaque: an alpha of 0 stays (setting: below 0.5)
    };

    GSRegistryValueColor(const GSString& key, const GSString& section, const GSColor& defaultValue,
                         std::uint32_t options = 0)
        : GSRegistryValue(key, section, defaultValue), m_options(options)
    {
    }

    // Sets the colour (alpha adjusted by the options); 1 when it changed, else 0. Colours are
    // compared with their alpha.
    int Set(const GSColor& colour);

    std::uint32_t GetOptions() const { return m_options; }

protected:
    void Read(const GSString& section, const GSString& key, GSColor& value) override;
    void Write(const GSString& section, const GSString& key, const GSColor& value) override;

    std::uint32_t m_options;
};

// The settings store's loader on arbitrary file content: a text that reads must write back to a
// text that reads to the same content, and writing that content again gives the same text.

#include "platform/settings/SettingsData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::SettingsData settings;
    int line = 0;
    if (!settings.Parse(text, &line)) {
        if (line < 1 || !settings.IsEmpty())
            std::abort();
        return 0;
    }
    std::string formatted = settings.Format();
    platform::SettingsData again;
    if (!again.Parse(formatted) || !(again == settings))
        std::abort();
    if (again.Format() != formatted)
        std::abort();

    // Lookups and changes on what was read.
    for (const platform::SettingsSection& section : settings.Sections())
        for (const platform::SettingEntry& entry : section.entries)
            if (!again.Find(section.name, entry.key))
                std::abort();
    if (!settings.Sections().empty()) {
        const std::string name = settings.Sections().front().name;
        again.RemoveWithPrefix(name, "a");
        again.RemoveSection(name);
    }
    return 0;
}

// The settings store's loader on arbitrary file content: a text that reads must write back to a
// text that reads to the same content, and writing that content again gives the same text.

#include "fuzz/FuzzSupport.h"
#include "platform/settings/SettingsData.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text = fuzz::Input(data, size).View();
    platform::SettingsData settings;
    int line = 0;
    if (!settings.Parse(text, &line)) {
        fuzz::Check(line >= 1 && settings.IsEmpty());
        return 0;
    }
    std::string formatted = settings.Format();
    platform::SettingsData again;
    fuzz::Check(again.Parse(formatted) && again == settings);
    fuzz::Check(again.Format() == formatted);

    // Lookups and changes on what was read.
    for (const platform::SettingsSection& section : settings.Sections())
        for (const platform::SettingEntry& entry : section.entries)
            fuzz::Check(again.Find(section.name, entry.key) != nullptr);
    if (!settings.Sections().empty()) {
        const std::string name = settings.Sections().front().name;
        again.RemoveWithPrefix(name, "a");
        again.RemoveSection(name);
    }
    return 0;
}

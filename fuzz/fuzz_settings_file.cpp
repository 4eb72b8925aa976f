// The settings file as the program finds it on disk: the settings store's loader (the text form,
// a byte-order mark, the format and end lines; a damaged file moved aside), the side file of a
// long byte setting, and the typed settings read from whatever is stored there: numbers,
// floats, switches, texts, colours and archived records. A change stored afterwards must read
// back with every setting that was read before it, and a file that did not read must have been
// moved aside whole, never overwritten.
//
// Input: a first byte (unused, kept for later choices), then the settings file, a NUL byte and
// the side file of the byte setting "Record" of the section "Fuzz".

#include "fuzz/FuzzSupport.h"

#include "colour/reduction/ReducePresetData.h"
#include "colour/settings/GSRegistryValueColor.h"
#include "foundation/settings/GSRegistryValue.h"
#include "foundation/settings/GSSettingsStore.h"
#include "platform/settings/SettingsStore.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The settings this many entries deep are read in every kind.
constexpr int kEntriesRead = 16;

std::string Bytes(const GSString& text)
{
    return text.CString() ? std::string(text.CString(), static_cast<std::size_t>(text.Length()))
                          : std::string();
}

GSString FromBytes(const std::string& text)
{
    return GSString(text.data(), static_cast<std::int64_t>(text.size()), -2);
}

// Every typed reading of one setting; each setting object reads the store afresh.
void ReadEveryKind(const GSString& section, const GSString& key)
{
    (void)GSRegistryValueLong(key, section, 7).Get();
    (void)GSRegistryValueFloat(key, section, 0.5f).Get();
    (void)GSRegistryValueBool(key, section, 1, true).Get();
    (void)GSRegistryValueString(key, section, GSString("fallback")).Get();
    GSRegistryValueColor colour(key, section, GSColor::Black);
    GSString text;
    (void)colour.Get().FormatText(true, text); // only that it runs matters here
    GSRegistryValueBinary<ReducePresetData> record(key, section, ReducePresetData());
    fuzz::Check(record.Get().IsEqual(record.Get()));
    GSDynaArray<unsigned char> bytes;
    GetSettingBytes(section, key, bytes);
    GSString name;
    GSString value;
    (void)EnumSetting(section, 0, name, value);
}

// A fresh folder for each run, so that what one run moved aside does not meet the next.
std::string RunFolder()
{
    static int runs = 0;
    const std::string folder = fuzz::ScratchFolder() + "/run";
    if (runs++ > 0)
        (void)platform::RemoveTree(folder); // best effort
    fuzz::Check(platform::CreateFolder(folder) == 0);
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input = fuzz::Input(data, size).Rest();
    const fuzz::Input text = input.BeforeNul();
    const std::string folder = RunFolder();
    const std::string path = folder + "/settings.conf";
    fuzz::Check(fuzz::WriteFile(path, text));

    SetStorageMode(0);
    SetSettingsFolder(GSFileSpec(FromBytes(folder + "/")));
    SetSettingsStorePath(path); // a new store object: nothing cached from the last run
    const GSFileSpec side = GetSideFilePath(GSString("Fuzz"), GSString("Record"), false);
    fuzz::Check(fuzz::WriteFile(Bytes(side.Path()), input.AfterNul()));
    platform::SettingsStore* store = GetSettingsStore();
    fuzz::Check(store != nullptr);

    // The loader reads exactly what the text form reads, and nothing from a damaged file.
    platform::SettingsData expected;
    const bool readable = expected.Parse(text.View());
    fuzz::Check(store->Snapshot() == expected);

    int read = 0;
    for (const platform::SettingsSection& section : expected.Sections())
        for (const platform::SettingEntry& entry : section.entries)
            if (read++ < kEntriesRead)
                ReadEveryKind(FromBytes(section.name), FromBytes(entry.key));
    ReadEveryKind(GSString("Fuzz"), GSString("Record"));

    // A damaged file is moved aside whole; a change then starts afresh and keeps what was read.
    const std::string aside = store->CheckFile();
    fuzz::Check(aside.empty() == readable);
    if (!readable) {
        fuzz::Check(aside == path + ".damaged" && fuzz::ReadFile(aside) == text.View());
        expected.Clear();
    }
    WriteSettingInt(GSString("Fuzz"), GSString("Written"), 5);
    platform::SettingsStore again(path);
    fuzz::Check(again.Read("Fuzz", "Written") == platform::SettingValue::Number(5));
    expected.Set("Fuzz", "Written", platform::SettingValue::Number(5));
    fuzz::Check(again.Snapshot() == expected);
    return 0;
}

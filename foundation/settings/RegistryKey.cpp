// Registry key handles on the settings store.

#include "foundation/settings/RegistryKey.h"

#include "foundation/settings/GSSettingsStore.h"
#include "platform/settings/SettingsStore.h"

#include <utility>

namespace {

// Maps a small registry-like key tree onto the program's settings store. An open key is just a
// root number and a cleaned path in m_place; nothing stays open in the store. OpenPlace builds
// that path from a parent and a subkey, and Classify decides whether it lies outside, above or
// inside the program key. Reading, writing and deleting values go through StoreSection, which
// classifies the path again and yields the section to use. They therefore fail until Open or
// Create has succeeded on a key at or below the program key.
enum : int { kUserRoot = 1, kMachineRoot = 2, kClassesRoot = 3 };

const RegistryKeyPlace gUserRoot{kUserRoot, std::string()};
const RegistryKeyPlace gMachineRoot{kMachineRoot, std::string()};
const RegistryKeyPlace gClassesRoot{kClassesRoot, std::string()};

// The levels of a path; empty levels (doubled, leading or trailing '\') are dropped.
std::vector<std::string> Levels(const std::string& path)
{
    std::vector<std::string> levels;
    std::size_t start = 0;
    // A path ending in '\' leaves start equal to the size; that last round finds an empty level,
    // adds nothing and steps past the end. So "\a\\b\" gives "a" and "b".
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            levels.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return levels;
}

// With from at or past the number of levels the result is empty, which is how the program key
// itself becomes the default section.
std::string Joined(const std::vector<std::string>& levels, std::size_t from)
{
    std::string path;
    for (std::size_t i = from; i < levels.size(); ++i) {
        if (!path.empty())
            path += '\\';
        path += levels[i];
    }
    return path;
}

enum class Place { Outside, Above, Program };

// Where a key lies relative to the program key; for keys inside it, its section.
Place Classify(const RegistryKeyPlace& place, std::string& section)
{
    // Keys under the other two roots can never be opened, since OpenPlace refuses what lies
    // outside.
    if (place.root != kUserRoot)
        return Place::Outside;
    std::vector<std::string> levels = Levels(place.path);
    std::vector<std::string> program = Levels(RegistryKey::kProgramKeyPath);
    // Only the levels both paths have are compared: "Software" alone matches and lies above, while
    // "Software\Other" differs at its second level and lies outside. The user root itself has no
    // levels and so also lies above.
    std::size_t common = std::min(levels.size(), program.size());
    for (std::size_t i = 0; i < common; ++i)
        if (!platform::SameSettingName(levels[i], program[i]))
            return Place::Outside;
    if (levels.size() < program.size())
        return Place::Above;
    // Drops the program key's three levels: five levels ending in "A\B" give the section "A\B".
    // The section is filled in only on this path.
    section = Joined(levels, program.size());
    return Place::Program;
}

// A section exists when it is stored, or when a stored section lies below it.
bool SectionExists(platform::SettingsStore& store, const std::string& section)
{
    // The empty section counts as existing, so the program key opens even when nothing has been
    // stored yet.
    if (section.empty() || store.HasSection(section))
        return true;
    // The closing '\' keeps a mere name prefix from matching: for "A", the stored "A\B" counts but
    // "AB" does not.
    std::string below = section + "\\";
    for (const std::string& name : store.SectionNames())
        if (name.size() > below.size() && platform::SameSettingName(name.substr(0, below.size()), below))
            return true;
    return false;
}

} // namespace

const RegistryKey::Handle RegistryKey::CurrentUser = &gUserRoot;
const RegistryKey::Handle RegistryKey::LocalMachine = &gMachineRoot;
const RegistryKey::Handle RegistryKey::ClassesRoot = &gClassesRoot;
const char* const RegistryKey::kProgramKeyPath = "Software\\Osterwaldwerk\\Quillmere";

RegistryKey::~RegistryKey() = default;

// The former place is released and the source key is left closed.
RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept
{
    m_place = std::move(other.m_place);
    return *this;
}

void RegistryKey::Close()
{
    m_place.reset();
}

// On failure m_place is left as it was, so a key opened earlier keeps its old place.
bool RegistryKey::OpenPlace(Handle parent, const GSString& subkey, bool create)
{
    if (!parent)
        return false;
    RegistryKeyPlace place{parent->root, Joined(Levels(parent->path + "\\" + subkey.ToUtf8()), 0)};
    std::string section;
    switch (Classify(place, section)) {
    case Place::Outside:
        return false;
    // Keys above the program key open without a look at the store, and Create stores nothing for
    // them. They serve as parents but hold no values.
    case Place::Above:
        break;
    case Place::Program: {
        platform::SettingsStore* store = GetSettingsStore();
        if (!store)
            return false;
        // CreateSection is called only when the section is missing and the caller asked for
        // creation.
        if (!SectionExists(*store, section) && !(create && store->CreateSection(section)))
            return false;
        break;
    }
    }
    m_place = std::make_unique<RegistryKeyPlace>(std::move(place));
    return true;
}

bool RegistryKey::Open(Handle parent, const GSString& subkey)
{
    return OpenPlace(parent, subkey, false);
}

bool RegistryKey::Create(Handle parent, const GSString& subkey)
{
    return OpenPlace(parent, subkey, true);
}

// False for a closed key and for one above the program key; the section may be used only when this
// is true.
bool RegistryKey::StoreSection(std::string& section) const
{
    return m_place && Classify(*m_place, section) == Place::Program;
}

bool RegistryKey::DeleteSubKey(const GSString& name)
{
    if (!m_place)
        return false;
    // Cleaned in the same way as m_place, so the two paths can be compared as text below; an empty
    // name gives the key's own path and is refused.
    RegistryKeyPlace child{m_place->root, Joined(Levels(m_place->path + "\\" + name.ToUtf8()), 0)};
    std::string section;
    // The program key itself is never deleted from above.
    if (Classify(child, section) != Place::Program || section.empty() || child.path == m_place->path)
        return false;
    platform::SettingsStore* store = GetSettingsStore();
    return store && store->RemoveSection(section);
}

bool RegistryKey::DeleteValue(const GSString& name)
{
    std::string section;
    platform::SettingsStore* store = GetSettingsStore();
    // StoreSection must come first, because it fills the section that Remove uses.
    return StoreSection(section) && store && store->Remove(section, name.ToUtf8());
}

bool RegistryKey::ReadDWORD(const GSString& name, std::int32_t& value) const
{
    std::string section;
    platform::SettingsStore* store = GetSettingsStore();
    if (!StoreSection(section) || !store)
        return false;
    auto stored = store->Read(section, name.ToUtf8());
    // Kinds are not converted: a stored text "12" is not read as a number, and value keeps what
    // the caller had in it.
    if (!stored || stored->kind != platform::SettingKind::Number)
        return false;
    value = stored->number;
    return true;
}

bool RegistryKey::ReadString(std::u16string& text, const GSString& name) const
{
    std::string section;
    platform::SettingsStore* store = GetSettingsStore();
    if (!StoreSection(section) || !store)
        return false;
    auto stored = store->Read(section, name.ToUtf8());
    if (!stored || stored->kind != platform::SettingKind::Text)
        return false;
    std::u16string wide =
        GSString(stored->text.data(), static_cast<std::int64_t>(stored->text.size()), GSString::kUTF8)
            .ToBSTR();
    // The text ends at its first NUL, as WriteString also cuts it: "ab", NUL, "cd" reads as "ab".
    if (std::size_t nul = wide.find(u'\0'); nul != std::u16string::npos)
        wide.resize(nul);
    text = std::move(wide);
    return true;
}

bool RegistryKey::ReadBinary(std::vector<std::uint8_t>& bytes, const GSString& name) const
{
    std::string section;
    platform::SettingsStore* store = GetSettingsStore();
    if (!StoreSection(section) || !store)
        return false;
    auto stored = store->Read(section, name.ToUtf8());
    if (!stored || stored->kind != platform::SettingKind::Binary)
        return false;
    bytes = std::move(stored->bytes);
    return true;
}

bool RegistryKey::WriteDWORD(const GSString& name, std::int32_t value)
{
    std::string section;
    platform::SettingsStore* store = GetSettingsStore();
    return StoreSection(section) && store &&
           store->Write(section, name.ToUtf8(), platform::SettingValue::Number(value));
}

bool RegistryKey::WriteString(const std::u16string& text, const GSString& name)
{
    std::string section;
    platform::SettingsStore* store = GetSettingsStore();
    if (!StoreSection(section) || !store)
        return false;
    std::u16string_view units = text;
    if (std::size_t nul = units.find(u'\0'); nul != std::u16string_view::npos)
        units = units.substr(0, nul);
    // The length is passed along because the view, once cut, need not end in a NUL.
    std::string utf8 = GSString::FromBSTR(units.data(), static_cast<std::int64_t>(units.size())).ToUtf8();
    return store->Write(section, name.ToUtf8(), platform::SettingValue::Text(std::move(utf8)));
}

#pragma once
// A handle on one key of the registry that the program's settings store stands in for.
//
// The program's own key, "Software\Osterwaldwerk\Quillmere" below the current user's root, and
// every key below it live in the settings store: the program key's own values, and one section
// per key below it (its path below the program key, levels separated by '\'). Key and value
// names ignore the letter case of ASCII letters. The keys above the program key ("Software",
// "Software\Osterwaldwerk") exist but hold no values of their own here. Keys of other programs
// and of the system do not exist: opening them fails and reads answer "not found".
//
// Values keep their kinds: a 32-bit number (DWORD), a text (REG_SZ) or bytes (REG_BINARY), and
// each read succeeds only for its own kind. Every operation reports success as a boolean and
// none throws. A wrapper owns its handle; close the wrappers of a path in reverse order of
// opening (closing forgets the handle, it never changes the store).

#include "foundation/string/GSString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Where an open key lies: its root and its path below the root (levels separated by '\').
struct RegistryKeyPlace
{
    int root = 0;
    std::string path;
};

class RegistryKey
{
public:
    // A parent key for Open and Create: one of the roots, or the handle of an open wrapper.
    using Handle = const RegistryKeyPlace*;

    static const Handle CurrentUser;  // the user's root (HKEY_CURRENT_USER)
    static const Handle LocalMachine; // the machine's root (HKEY_LOCAL_MACHINE): holds nothing here
    static const Handle ClassesRoot;  // the file-type root (HKEY_CLASSES_ROOT): holds nothing here

    // The program key's path below the user's root.
    static const char* const kProgramKeyPath;

    RegistryKey() = default;
    ~RegistryKey();
    RegistryKey(RegistryKey&& other) noexcept = default;
    RegistryKey& operator=(RegistryKey&& other) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens an existing key below the parent into this wrapper (closing what it held).
    [[nodiscard]] bool Open(Handle parent, const GSString& subkey);
    // Opens the key, creating it (and the keys on the way) when missing.
    [[nodiscard]] bool Create(Handle parent, const GSString& subkey);
    // Forgets the handle; nothing when none is open.
    void Close();

    bool IsOpen() const { return m_place != nullptr; }
    // The handle, as parent for other wrappers; null when no key is open.
    Handle GetHandle() const { return m_place.get(); }

    // Deletes a key below this one that has no keys below it (its values go with it).
    [[nodiscard]] bool DeleteSubKey(const GSString& name);
    [[nodiscard]] bool DeleteValue(const GSString& name);

    // The value when it exists and is a number; otherwise false and the output untouched.
    bool ReadDWORD(const GSString& name, std::int32_t& value) const;
    // The text when the value exists and is a text, ending at its first NUL.
    bool ReadString(std::u16string& text, const GSString& name) const;
    // The bytes when the value exists and is bytes; otherwise false and the output untouched.
    bool ReadBinary(std::vector<std::uint8_t>& bytes, const GSString& name) const;

    [[nodiscard]] bool WriteDWORD(const GSString& name, std::int32_t value);
    // Stores the text (up to its first NUL, as a registry text ends there); false when no key is
    // open.
    [[nodiscard]] bool WriteString(const std::u16string& text, const GSString& name);

private:
    // The settings section of an open key inside the program key ("" for the program key
    // itself); false for keys outside it.
    bool StoreSection(std::string& section) const;
    [[nodiscard]] bool OpenPlace(Handle parent, const GSString& subkey, bool create);

    std::unique_ptr<RegistryKeyPlace> m_place;
};

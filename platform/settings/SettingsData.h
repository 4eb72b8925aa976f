#pragma once
// The content of the settings store: sections of named values, each value of one kind (a 32-bit
// number, a text or bytes), and the store's text form.
//
// Section and key names are compared ignoring the letter case of ASCII letters, as registry key
// and value names are; the spelling of the first write is kept. A section name may hold '\'
// separated levels ("Tools\Brush"); the empty name is the program key's own level.
//
// Text form (UTF-8, one item per line; blank lines and lines starting with '#' are ignored):
//
//     # Quillmere settings, format 2
//
//     ["Section name"]
//     "Key" = 42
//     "Other key" = "a text with \"escapes\"\n"
//     "Record" = bytes 00ff1a
//
//     # end of Quillmere settings
//
// The first line names the format; from format 2 on the end line must follow the last item, so
// that a file cut short (at a line end, where nothing else would show it) reads as damaged
// rather than as fewer settings. Files without the format line (written before it existed, which
// began "# Quillmere settings", or by hand) read without the end line. Both are comments, so
// that older readers still read the form. A UTF-8 byte-order mark at the start is skipped.
//
// Names and texts stand in double quotes with the escapes \\ \" \n \r \t and \xHH (two
// hexadecimal digits); the writer escapes control bytes and bytes that are not part of a valid
// UTF-8 sequence, so any byte sequence reads back unchanged. A number is a decimal 32-bit signed
// integer; bytes are pairs of hexadecimal digits (none for an empty value).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class SettingKind : std::uint8_t { Number, Text, Binary };

// One stored value. Only the field of its kind is used; the others stay empty.
struct SettingValue
{
    SettingKind kind = SettingKind::Text;
    std::int32_t number = 0;
    std::string text;
    std::vector<std::uint8_t> bytes;

    static SettingValue Number(std::int32_t value);
    static SettingValue Text(std::string value);
    static SettingValue Binary(std::vector<std::uint8_t> value);

    friend bool operator==(const SettingValue&, const SettingValue&) = default;
};

struct SettingEntry
{
    std::string key;
    SettingValue value;

    friend bool operator==(const SettingEntry&, const SettingEntry&) = default;
};

struct SettingsSection
{
    std::string name;
    std::vector<SettingEntry> entries; // in the order they were first written

    friend bool operator==(const SettingsSection&, const SettingsSection&) = default;
};

// True when two names are equal ignoring the case of ASCII letters.
bool SameSettingName(std::string_view a, std::string_view b);

class SettingsData
{
public:
    // The sections in the order they were created.
    const std::vector<SettingsSection>& Sections() const { return m_sections; }
    const SettingsSection* FindSection(std::string_view name) const;
    // A value, or null when the section or the key is missing.
    const SettingValue* Find(std::string_view section, std::string_view key) const;
    bool IsEmpty() const { return m_sections.empty(); }

    // Adds the section when it is missing; true when it was added.
    bool AddSection(std::string_view name);
    // Stores a value, adding section and key as needed; true when the content changed.
    bool Set(std::string_view section, std::string_view key, const SettingValue& value);
    // Removes one value; true when it existed. The section stays.
    bool Remove(std::string_view section, std::string_view key);
    // Removes a section with its values; false when it is missing or has sections below it.
    bool RemoveSection(std::string_view name);
    // Removes every value of the section whose key begins with the prefix (compared as names
    // are); the number removed.
    int RemoveWithPrefix(std::string_view section, std::string_view prefix);
    void Clear() { m_sections.clear(); }

    // The text form.
    std::string Format() const;
    // Reads the text form into this object (replacing its content); false on the first line that
    // does not follow the form, with its number (from 1) in errorLine when given, and the content
    // then empty.
    [[nodiscard]] bool Parse(std::string_view text, int* errorLine = nullptr);

    friend bool operator==(const SettingsData&, const SettingsData&) = default;

private:
    SettingsSection* FindSectionForChange(std::string_view name);

    std::vector<SettingsSection> m_sections;
};

} // namespace platform

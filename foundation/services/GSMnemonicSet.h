#pragma once
// The mnemonic letters already used in a menu or an alert: the upper-case forms of the characters
// after the "&" of texts. Used to give further texts mnemonics of their own.

#include "foundation/containers/GSFixArray.h"
#include "foundation/string/GSString.h"

#include <cstdint>

class GSMnemonicSet
{
public:
    // The byte position after the first "&" of a text, or -1 when it has none or the "&" is its
    // last character.
    static std::int64_t MnemonicPosition(const GSString& text);
    // When the text has a mnemonic, records the upper-case form of its character.
    void AddUsedMnemonic(const GSString& text);
    // A text that has an "&" already comes back unchanged. Otherwise "&" goes before the first
    // character whose upper-case form is not used yet, and that letter becomes used; when every
    // character is used, the text stays without a mnemonic.
    GSString MakeUniqueMnemonic(const GSString& text);

    bool IsUsed(std::uint32_t upperCaseCharacter) const;
    std::int64_t GetUsedCount() const { return m_used.Count(); }

private:
    GSFixArray<std::uint32_t, 16> m_used;
};

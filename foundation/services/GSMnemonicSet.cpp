// Mnemonic letters of menu and button texts.

#include "foundation/services/GSMnemonicSet.h"

#include "foundation/string/GSCharacterTables.h"

// Finds the character that "&" marks in a text and keeps a set of the upper-case letters taken so
// far. Existing mnemonics must be recorded before new ones are made, since a new mark avoids only
// letters already in the set.
std::int64_t GSMnemonicSet::MnemonicPosition(const GSString& text)
{
    std::int64_t position = text.FindChar('&', 0);
    if (position < 0 || position + 1 >= text.Length())
        return -1;
    return position + 1;
}

bool GSMnemonicSet::IsUsed(std::uint32_t upperCaseCharacter) const
{
    for (std::uint32_t used : m_used)
        if (used == upperCaseCharacter)
            return true;
    return false;
}

void GSMnemonicSet::AddUsedMnemonic(const GSString& text)
{
    std::int64_t position = MnemonicPosition(text);
    if (position < 0)
        return;
    // No result: a mnemonic that cannot be recorded may be chosen again for another text.
    (void)m_used.Append(UnicodeToUpper(text.CharAt(position)));
}

GSString GSMnemonicSet::MakeUniqueMnemonic(const GSString& text)
{
    // The existing letter is not recorded here; that takes a call to AddUsedMnemonic.
    if (text.FindChar('&', 0) >= 0)
        return text;
    std::int64_t length = text.Length();
    for (std::int64_t position = 0; position < length;) {
        std::int64_t next = position;
        std::uint32_t upper = UnicodeToUpper(text.CharAt(position, &next));
        if (!IsUsed(upper)) {
            GSString marked = text;
            if (marked.InsertChar(position, '&') != 0)
                return text;
            (void)m_used.Append(upper); // as in AddUsedMnemonic
            return marked;
        }
        // Moves on at least one byte, so the loop always ends.
        position = next > position ? next : position + 1;
    }
    return text;
}

#pragma once
// The key filter that a host of several editable text cells hands to them: the in-place editor
// notes the key that ended an edit (Tab, Return, Enter or Escape) with its modifiers, and the host
// reads it afterwards to decide whether to move the editing on to the next cell.

#include <cstdint>

class GSTabKeyFilter
{
public:
    // Notes a key that may end an edit: Tab, Return, Enter and Escape are recorded with the
    // modifiers and answer true; other keys leave the record alone and answer false.
    bool NoteEndKey(std::int32_t key, std::uint32_t modifiers);
    // The last key recorded (0: none) and its modifier bits.
    std::int32_t GetLastKey() const { return m_key; }
    std::uint32_t GetLastModifiers() const { return m_modifiers; }
    void Clear()
    {
        m_key = 0;
        m_modifiers = 0;
    }

private:
    std::int32_t m_key = 0;
    std::uint32_t m_modifiers = 0;
};

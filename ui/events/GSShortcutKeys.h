#pragma once
// The key codes of virtual keys, as menu shortcuts and key events use them: special keys from
// 0xE000 (arrows, Home, End, Page Up and Down, Insert, F1-F12), Delete 127, the keypad's keys as
// their characters with the keypad bit, other keys as the character they type without Shift.

#include <cstdint>

// The key code of the virtual key; modifiers (in and out) may gain the keypad bit, and lose the
// Shift bits when Shift makes a letter upper-case. 0 for no key and for the modifier keys.
std::int32_t ShortcutKeyFromVirtualKey(std::uint32_t virtualKey, std::uint32_t& modifiers);

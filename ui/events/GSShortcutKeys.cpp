// Key codes of virtual keys.

#include "ui/events/GSShortcutKeys.h"

#include "ui/events/GSEvent.h"

using namespace platform;

namespace {

// The left and right system keys.
constexpr std::uint32_t kKeyLeftSystem = 0x5B;
constexpr std::uint32_t kKeyRightSystem = 0x5C;

// The character a key types without Shift (the standard layout's punctuation keys).
std::int32_t UnshiftedCharacter(std::uint32_t virtualKey)
{
    // Letters leave here in upper case whatever the Shift state; ShortcutKeyFromVirtualKey decides
    // the case.
    if (virtualKey >= kKeyA && virtualKey <= kKeyZ)
        return std::int32_t('A' + (virtualKey - kKeyA));
    if (virtualKey >= '0' && virtualKey <= '9')
        return std::int32_t(virtualKey);
    switch (virtualKey) {
    case kKeyBack:
        return 8;
    case kKeyTab:
        return 9;
    case kKeyReturn:
        return 13;
    case kKeyEscape:
        return 27;
    case kKeySpace:
        return ' ';
    case kKeyDecimal:
        return '.';
    case 0xBA:
        return ';';
    case 0xBC:
        return ',';
    case 0xBE:
        return '.';
    case 0xBF:
        return '/';
    case 0xC0:
        return '`';
    case 0xDB:
        return '[';
    case 0xDC:
        return '\\';
    case 0xDD:
        return ']';
    case 0xDE:
        return '\'';
    default:
        return 0;
    }
}

} // namespace

// Works by elimination: keys with a fixed code first, then the function keys, then the keypad
// digits, and what is left goes through the character table. The keypad bit is only added, so a
// caller that reuses its modifiers variable for another key must set it afresh.
std::int32_t ShortcutKeyFromVirtualKey(std::uint32_t virtualKey, std::uint32_t& modifiers)
{
    switch (virtualKey) {
    case 0:
    case kKeyShift:
    case kKeyControl:
    case kKeyMenu:
    case kKeyLeftSystem:
    case kKeyRightSystem:
        return 0;
    case kKeyPrior:
        return kKeyCodePageUp;
    case kKeyNext:
        return kKeyCodePageDown;
    case kKeyEnd:
        return kKeyCodeEnd;
    case kKeyHome:
        return kKeyCodeHome;
    case kKeyLeft:
        return kKeyCodeLeft;
    case kKeyUp:
        return kKeyCodeUp;
    case kKeyRight:
        return kKeyCodeRight;
    case kKeyDown:
        return kKeyCodeDown;
    case kKeyInsert:
        return kKeyCodeInsert;
    case kKeyDelete:
        return kKeyCodeDelete;
    case kKeyMultiply:
        modifiers |= kModifierKeypad;
        return '*';
    case kKeyAdd:
        modifiers |= kModifierKeypad;
        return '+';
    case kKeySubtract:
        modifiers |= kModifierKeypad;
        return '-';
    case kKeyDivide:
        modifiers |= kModifierKeypad;
        return '/';
    case 0xBB:
        return '+'; // the main keyboard's plus key
    case 0xBD:
        return '-'; // and its minus key
    default:
        break;
    }
    // Relies on both ranges running in step: the key four after kKeyF1 gives kKeyCodeF1 + 4, the
    // code of F5.
    if (virtualKey >= kKeyF1 && virtualKey <= kKeyF12)
        return kKeyCodeF1 + std::int32_t(virtualKey - kKeyF1);
    // Keypad 7 gives '7', the same code as the 7 of the main row; only the keypad bit tells the
    // two apart.
    if (virtualKey >= kKeyNumpad0 && virtualKey <= kKeyNumpad0 + 9) {
        modifiers |= kModifierKeypad;
        return std::int32_t('0' + (virtualKey - kKeyNumpad0));
    }
    const std::int32_t c = UnshiftedCharacter(virtualKey);
    if (c >= 'A' && c <= 'Z') {
        // The upper-case code already says Shift, so keeping the bit would count it twice: Shift
        // with the A key gives 'A' and no Shift bit. A digit keeps it: Shift with 1 gives '1' and
        // the Shift bit.
        if ((modifiers & kModifierShift) != 0) {
            modifiers &= ~std::uint32_t(kModifierShift);
            return c;
        }
        // Without Shift the letter is moved to lower case: 'C' is 2 past 'A', which gives 'c'.
        return c - 'A' + 'a';
    }
    // Digits and punctuation pass unchanged, and a key the table does not know ends here as 0, the
    // same answer as for no key.
    return c;
}

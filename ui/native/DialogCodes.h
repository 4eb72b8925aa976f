#pragma once
// What a control answers to msg::GetDlgCode: the keys it handles itself and the kind of control it
// is, or-ed. The dialog manager asks the focused control before it moves the focus or presses a
// button; the native controls answer with these.

#include <cstdint>

enum : std::intptr_t {
    kDialogCodeWantArrows = 0x0001,
    kDialogCodeWantTab = 0x0002,
    kDialogCodeWantAllKeys = 0x0004,
    kDialogCodeHasSetSel = 0x0008,
    kDialogCodeDefaultPush = 0x0010,
    kDialogCodeOtherPush = 0x0020,
    kDialogCodeRadio = 0x0040,
    kDialogCodeWantChars = 0x0080,
    kDialogCodeStatic = 0x0100,
    kDialogCodeButton = 0x2000,
};
